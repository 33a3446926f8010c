#!/usr/bin/python3
"""Pages that stop answering, keep opening dialogs or lose their process, in the real program.

- A page busy for 2 s at a time while the probes run gets six results, and sees no input event.
- A page stuck in an endless loop gives six probe lines within 15 s of the press, and shows
  that it stopped responding.
- A page that keeps showing alert(): six probe lines within the same bound, and the user stops
  its dialogs from the second one on; that dialog is titled, and its OK has the keys, not the
  opt-out.
- The page process killed after the load: six lines, the crash page, and the bar's Reload brings
  the page back on the first press.
- Closing a window whose page is stuck leaves no page process after a second.
- A page that keeps showing alert(): its window closes at the user's close (WM_DELETE_WINDOW)
  while a dialog shows, and "on close" is logged within 2 s. With another such window open,
  closing the main window ends the program with status 0 within 10 s, "on close" logged for
  it, and no process of the program left.
- A page whose process dies on every load is loaded again at most twice (only a page that
  crashed before it showed is loaded again by itself).
- A page stuck in a loop after the user's click, with no script of ours waiting: the window says
  "This page is not responding", no sooner than the README's figure after the click; Wait hides
  that until the page has been silent that long again; Stop ends
  the page's process, the page that says so follows, and Reload brings the page back.

Usage: test_unresponsive_pages.py <tallowmere executable> <work folder>
"""

import multiprocessing
import os
import shutil
import signal
import subprocess
import sys
import time

import webkit_session as ws
from webkit_session import check

ws.sys.path.insert(0, os.path.join(ws.HERE, "..", "titlebar"))
from title_bar_checks import bar_button, click, has_label, showing_label  # noqa: E402

FIXTURE = os.path.join(ws.HERE, "fixtures", "unresponsive")
PROBE_BOUND = 15
CLOSE_BOUND = 1.0
DIALOG_CLOSE_BOUND = 2.0
# From the main window's close to the program's end, at the most.
QUIT_BOUND = 10.0
# Polling and the window manager's round trip, on a loaded machine.
SLACK = 0.5


def readme_silence():
    """The README's "leaves a question unanswered for N s": how long before the notice."""
    import re
    with open(os.path.join(ws.HERE, "..", "..", "README.md")) as readme:
        return int(re.search(r"question unanswered for (\d+) s", readme.read()).group(1))


README_SILENCE = readme_silence()

# Each misbehaves from the moment it is parsed, so that the probes meet it however long the
# load takes.
MODES = {
    "busy": """
const seen = [];
for (const type of ["wheel", "scroll", "mousemove", "mousedown", "pointermove", "pointerdown",
                    "keydown", "touchstart"]) {
  addEventListener(type, () => seen.push(type), true);
}
function busy(ms) { const end = Date.now() + ms; while (Date.now() < end) {} }
let round = 0;
(function next() {
  if (round++ < 6) { busy(2000); setTimeout(next, 300); return; }
  new Image().src = "report.png?events=" + (seen.join(",") || "none");
})();
""",
    "loop": "for (;;) {}\n",
    "loop-after-load": 'addEventListener("load", () => setTimeout(() => { for (;;) {} }, 200));\n',
    "quiet": 'addEventListener("load", () => { new Image().src = "report.png?loaded"; });\n',
    # Reports once its third alert has returned: a synchronous request, as nothing else of the
    # page runs while it loops.
    "alerts": """
let n = 0;
for (;;) {
  alert("again " + ++n);
  if (n === 3) {
    const request = new XMLHttpRequest();
    request.open("GET", "report.png?third-alert-returned", false);
    try { request.send(); } catch (e) {}
  }
}
""",
    # Stays loading: its image never comes within the test.
    "loading": 'document.write(\'<img src="/slow/50/pending.png">\');\n',
    # The whole page is one button, stuck for good once clicked.
    "loop-on-click": """
addEventListener("DOMContentLoaded", () => {
  const button = document.createElement("button");
  button.textContent = "Stuck once clicked";
  button.style.cssText = "position: fixed; left: 0; top: 0; width: 100vw; height: 100vh";
  button.onclick = () => { for (;;) {} };
  document.body.appendChild(button);
});
addEventListener("load", () => { new Image().src = "report.png?loaded"; });
""",
}


def set_mode(site, mode):
    with open(os.path.join(site, "mode.js"), "w") as script:
        script.write(MODES[mode])


def probe_lines(app):
    return [line for line in app.lines() if line.startswith("evaluateJavaScript")]


def landing_loads(work):
    return sum(uri.split("?", 1)[0] == "/landing.html" for _, _, uri, _ in ws.access_log(work))


def reports(work):
    return [uri.split("?", 1)[1] for _, _, uri, _ in ws.access_log(work)
            if uri.startswith("/report.png?")]


def cpu_ticks(pid):
    try:
        with open(f"/proc/{pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])
    except OSError:
        return 0


# CPU time a page process at rest does not spend in a test's span, and a stuck one soon does
# however loaded the machine is.
STUCK_TICKS = 100


def stuck_web_processes(timeout=60):
    """The page processes that burn CPU: a stuck page, not a spare one at rest. Counted from the
    first sight of each process, with no bound on how fast it burns."""
    seen = {}

    def burning():
        for pid in ws.web_processes():
            seen.setdefault(pid, cpu_ticks(pid))
        return {pid for pid, ticks in seen.items() if cpu_ticks(pid) - ticks >= STUCK_TICKS}
    return ws.gui_harness.wait_for(burning, timeout=timeout, interval=0.1)


def kill_web_processes():
    for pid in ws.web_processes():
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass


def web_view_window(connection, app):
    windows = [w for w in ws.gui_harness.mapped_windows_of(connection, app.process.pid)
               if w.get_wm_name() == "WebView"]
    return windows[0] if windows else None


def close_and_time(connection, app, stuck):
    """Closes the web-view window and returns how long its stuck page process outlived that."""
    window = web_view_window(connection, app)
    check(window is not None, "no web-view window to close")
    if window is None:
        return None
    start = time.monotonic()
    ws.gui_harness.close_window(connection, window)
    ws.gui_harness.wait_for(lambda: not (stuck & set(ws.processes())), timeout=10,
                            interval=0.02)
    return time.monotonic() - start


def start(exe, work, name):
    # The pointer rests on the title bar, outside the page.
    subprocess.run(["xdotool", "mousemove", "5", "5"], check=True)
    app = ws.App(exe, work, name)
    app.press("Open WebView")
    return app, time.monotonic()


def six_lines_within_bound(app, pressed, what):
    done = app.wait_for_lines(lambda lines: len(probe_lines(app)) >= 6, timeout=PROBE_BOUND + 10)
    took = time.monotonic() - pressed
    print(f"{what}: six probe lines {took:.1f} s after the press", flush=True)
    check(done and took <= PROBE_BOUND, f"{what}: probe lines after {took:.1f} s")


def busy_page(exe, work, site, connection):
    set_mode(site, "busy")
    app, _ = start(exe, work, "busy")
    check(app.wait_for_lines(lambda lines: len(probe_lines(app)) >= 6, timeout=40),
          f"busy page: probe lines {probe_lines(app)}")
    failed = [line for line in probe_lines(app) if "error" in line.split(":", 1)[0]]
    check(not failed, f"a page busy for 2 s failed probes: {failed}")
    check(ws.gui_harness.wait_for(lambda: reports(work), timeout=30),
          "the busy page did not report the events it saw")
    check(reports(work)[:1] == ["events=none"], f"the busy page saw input: {reports(work)}")
    app.quit(connection)


def stuck_page(exe, work, site, connection):
    set_mode(site, "loop")
    app, pressed = start(exe, work, "loop")
    six_lines_within_bound(app, pressed, "stuck page")
    check(any("The page stopped responding" in line for line in probe_lines(app)),
          f"stuck page: no probe says so: {probe_lines(app)}")
    accessible = ws.gui_harness.accessible_app_of(app.process.pid)
    check(ws.gui_harness.wait_for(lambda: has_label(accessible, "This page stopped responding")),
          "the window does not say that the page stopped responding")
    app.quit(connection)


def killed_page(exe, work, site, connection):
    set_mode(site, "quiet")
    app, _ = start(exe, work, "killed")
    # Once the window has seen the page load, not only the server: a process killed before
    # the window learnt of the load is a crash before the page showed, which is loaded again.
    check(app.wait_for_lines(lambda lines: any(line.startswith("url: ") and
                                               line.endswith("/report.png?loaded")
                                               for line in lines)),
          "killed page: the page did not load")
    # In the two seconds before the probes, unless the load took longer.
    kill_web_processes()
    check(app.wait_for_lines(lambda lines: len(probe_lines(app)) >= 6, timeout=20),
          f"killed page: probe lines {probe_lines(app)}")
    accessible = ws.gui_harness.accessible_app_of(app.process.pid)
    check(ws.gui_harness.wait_for(lambda: has_label(accessible, "This page crashed")),
          "the window does not show that the page crashed")

    # Reloaded, the page gets stuck after its load, with nothing waiting on it.
    set_mode(site, "loop-after-load")
    loads = landing_loads(work)
    reload_button = bar_button(accessible, "Reload")
    check(reload_button is not None, "no Reload button in the bar")
    if reload_button is not None:
        click(os.environ, reload_button)
    check(ws.gui_harness.wait_for(lambda: landing_loads(work) == loads + 1, timeout=10),
          "the first Reload did not load the page again")
    check(ws.gui_harness.wait_for(lambda: has_label(accessible, "Unresponsive")),
          "the page is not back after Reload")

    # Closing its window ends it.
    stuck = stuck_web_processes()
    check(bool(stuck), "the reloaded page is not stuck")
    outlived = close_and_time(connection, app, stuck or set())
    if outlived is not None:
        print(f"stuck page process ended {outlived:.2f} s after its window closed", flush=True)
        check(outlived <= CLOSE_BOUND + SLACK,
              f"the stuck page outlived its window by {outlived:.2f} s")
    check(app.wait_for_lines(lambda lines: "on close" in lines), "no 'on close' logged")
    app.quit(connection)


def alerting_page(exe, work, site, connection):
    import pyatspi
    set_mode(site, "alerts")
    app, pressed = start(exe, work, "alerts")
    six_lines_within_bound(app, pressed, "alerting page")
    check(all("waiting for the user to answer its dialog" in line
              for line in probe_lines(app) if line.startswith("evaluateJavaScript error")),
          f"alerting page: probe lines {probe_lines(app)}")

    accessible = ws.gui_harness.accessible_app_of(app.process.pid)

    def dialog_saying(text):
        def find():
            found = ws.gui_harness.find_all(
                accessible, lambda node: node.getRoleName() == "label" and node.name == text)
            return found[0] if found else None
        return find

    def ok_of_dialog():
        buttons = ws.gui_harness.push_buttons(accessible, "OK")
        return buttons[0] if buttons else None

    check(ws.gui_harness.wait_for(dialog_saying("again 1")), "the page's first alert is not shown")
    ok = ws.gui_harness.wait_for(ok_of_dialog)
    check(ok is not None, "the alert has no OK button")
    if ok is not None:
        ok.queryAction().doAction(0)
    check(ws.gui_harness.wait_for(dialog_saying("again 2")), "the page's second alert is not shown")
    stop = ws.gui_harness.wait_for(lambda: (ws.gui_harness.find_all(
        accessible, lambda node: node.getRoleName() == "check box"
        and node.name == "Don't let this page show more dialogs") or [None])[0])
    check(stop is not None, "the second alert offers no way to stop more dialogs")
    if stop is not None:
        # Titled; given the keyboard (as a window manager would), its OK has it, not the opt-out
        # that Space would tick.
        titled = [window for window in ws.gui_harness.mapped_windows_of(connection,
                                                                         app.process.pid)
                  if (window.get_wm_name() or "").endswith(" says")]
        if check(titled, "the second alert has no title"):
            subprocess.run(["xdotool", "windowfocus", "--sync", str(titled[0].id)], check=True)
        ok = ok_of_dialog()
        check(ok is not None and ws.gui_harness.wait_for(
            lambda: ok.getState().contains(pyatspi.STATE_FOCUSED), timeout=10),
            "the second alert's OK does not have the focus")
        check(not stop.getState().contains(pyatspi.STATE_FOCUSED),
              "the opt-out of more dialogs has the focus")
        stop.queryAction().doAction(0)
        ok = ws.gui_harness.wait_for(ok_of_dialog)
        if ok is not None:
            ok.queryAction().doAction(0)
        # The third alert returned, or showed: the moment a dialog would have come is past.
        check(ws.gui_harness.wait_for(lambda: reports(work) or dialog_saying("again 3")(),
                                      timeout=20),
              "the page's third alert neither returned nor showed")
        check(not dialog_saying("again 3")() and ok_of_dialog() is None,
              "the page still shows dialogs after the user stopped them")

    stuck = stuck_web_processes()
    outlived = close_and_time(connection, app, stuck or set())
    if outlived is not None:
        check(outlived <= CLOSE_BOUND + SLACK,
              f"the alerting page's process outlived its window by {outlived:.2f} s")
    app.quit(connection)


def program_tree(root):
    """The program's process and all its descendants."""
    tree, todo = set(), [root]
    pids = list(ws.processes())
    while todo:
        pid = todo.pop()
        tree.add(pid)
        todo.extend(child for child in pids if ws.parent_of(child) == pid and child not in tree)
    return tree


def closed_over_alerts(exe, work, site, connection):
    import pyatspi
    set_mode(site, "alerts")
    app, _ = start(exe, work, "closed-over-alerts")
    accessible = ws.gui_harness.accessible_app_of(app.process.pid)
    shown = ws.gui_harness.wait_for(lambda: ws.gui_harness.find_all(
        accessible, lambda node: node.getRoleName() == "label" and node.name == "again 1"))
    check(bool(shown), "the page's first alert is not shown")
    window = web_view_window(connection, app)
    check(window is not None, "no web-view window to close")
    if window is not None:
        check(ws.close_within(app, connection, window, DIALOG_CLOSE_BOUND + SLACK, "an alert"),
              f"the window over an alert loop was not closed within {DIALOG_CLOSE_BOUND} s")
    # Another window over the alert loop, left open: closing the main window ends the program,
    # "on close" logged for it, within the quit's bound, and nothing of ours stays behind.
    app.press("Open WebView")
    check(ws.gui_harness.wait_for(lambda: ws.gui_harness.find_all(
        accessible, lambda node: node.getRoleName() == "label" and node.name == "again 1")),
        "the second window's alert is not shown")
    ours = program_tree(app.process.pid)
    ws.quit_within(app, connection, QUIT_BOUND + SLACK, "an alert")
    check(app.lines().count("on close") == 2, f"'on close' {app.lines().count('on close')} times")
    left = ws.gui_harness.wait_for(lambda: not (ours & set(ws.processes())), timeout=2)
    check(left, "processes of the program outlived it: "
          + repr({pid: path for pid, path in ws.processes().items() if pid in ours}))


def kill_each_load(work, stop):
    killed_at = 0
    while not stop.is_set():
        loads = landing_loads(work)
        if loads > killed_at:
            killed_at = loads
            kill_web_processes()
        stop.wait(0.02)


def crashing_page(exe, work, site, connection):
    set_mode(site, "loading")
    app, _ = start(exe, work, "crashing")
    # Killed at each load, at once: a page that has shown gets its crash page without a reload.
    # The kills run in a process of their own, which the walks of the accessible tree while
    # waiting for the crash page cannot hold back.
    stop = multiprocessing.Event()
    killer = multiprocessing.Process(target=kill_each_load, args=(work, stop))
    killer.start()
    accessible = ws.gui_harness.accessible_app_of(app.process.pid)
    # The program reloads at once after a crash: once the crash page shows, none is to come.
    crash_page = ws.gui_harness.wait_for(lambda: has_label(accessible, "This page crashed"),
                                         timeout=60)
    stop.set()
    killer.join()
    seen = landing_loads(work)
    print(f"a page that crashes on every load was loaded {seen} times", flush=True)
    check(1 <= seen <= 3, f"a page that crashes on every load was loaded {seen} times")
    check(crash_page, "the window does not show the crash page once the reloads are spent")
    app.quit(connection)


def press_button(accessible, name):
    buttons = ws.gui_harness.push_buttons(accessible, name)
    if check(bool(buttons), f"no '{name}' button"):
        buttons[0].queryAction().doAction(0)


def clicked_into_a_loop(exe, work, site, connection):
    set_mode(site, "loop-on-click")
    app, _ = start(exe, work, "clicked-loop")
    check(app.wait_for_lines(lambda lines: any(line.endswith("/report.png?loaded")
                                               for line in lines)),
          "clicked loop: the page did not load")
    # After the probes: a probe that meets the stuck page ends it before the user could choose.
    check(app.wait_for_lines(lambda lines: sum(line.startswith("evaluateJavaScript")
                                               for line in lines) == 6),
          "clicked loop: the probes did not all run")
    accessible = ws.gui_harness.accessible_app_of(app.process.pid)
    notice = "This page is not responding"
    check(not showing_label(accessible, notice), "the notice shows before the page is stuck")
    # The user's click, in the middle of the page (the button covers it).
    subprocess.run(["xdotool", "mousemove", "0", "0", "mousemove", "--sync", "400", "300"],
                   check=True)
    clicked = time.monotonic()
    subprocess.run(["xdotool", "click", "1"], check=True)
    shown = ws.gui_harness.wait_for(lambda: showing_label(accessible, notice), timeout=20)
    took = time.monotonic() - clicked
    check(shown, "the window does not say that the page is not responding")
    # Not before the silence the README names, whatever the engine's own verdict says sooner.
    check(not shown or took >= README_SILENCE - SLACK,
          f"the notice came {took:.1f} s after the click, before the README's {README_SILENCE} s")

    # Wait: hidden, and back once the page has stayed silent for another while.
    press_button(accessible, "Wait")
    waited = time.monotonic()
    check(ws.gui_harness.wait_for(lambda: not showing_label(accessible, notice), timeout=10),
          "the notice stayed after Wait")
    check(ws.gui_harness.wait_for(lambda: showing_label(accessible, notice), timeout=20),
          "the notice did not come back while the page stayed stuck")
    took = time.monotonic() - waited
    check(took >= README_SILENCE - SLACK,
          f"the notice came back {took:.1f} s after Wait, before the README's {README_SILENCE} s")

    # The stuck page's process is one of these; Stop ends it, and the next page gets another.
    before = ws.web_processes()
    press_button(accessible, "Stop")
    check(ws.gui_harness.wait_for(lambda: before - ws.web_processes(), timeout=10),
          "Stop did not end the page's process")
    check(ws.gui_harness.wait_for(lambda: has_label(accessible, "This page stopped responding")),
          "no page says that the page stopped responding after Stop")
    check(not showing_label(accessible, notice), "the notice stayed after Stop")

    # The window is still usable: Reload brings the page back.
    set_mode(site, "quiet")
    loads = landing_loads(work)
    reload_button = bar_button(accessible, "Reload")
    check(reload_button is not None, "no Reload button in the bar")
    if reload_button is not None:
        click(os.environ, reload_button)
    check(ws.gui_harness.wait_for(lambda: landing_loads(work) > loads, timeout=10),
          "Reload did not load the page again after Stop")
    check(ws.gui_harness.wait_for(lambda: has_label(accessible, "Unresponsive")),
          "the page is not back after Reload")
    app.quit(connection)


def inside(exe, work):
    from Xlib import display
    ws.gui_harness.reexec_under_session_bus()
    connection = display.Display()
    site = os.path.join(work, "site")
    for scenario in (busy_page, stuck_page, killed_page, alerting_page, closed_over_alerts,
                     crashing_page, clicked_into_a_loop):
        print(f"== {scenario.__name__}", flush=True)
        open(os.path.join(work, "access.log"), "w").close()
        scenario(exe, work, site, connection)
    ws.finish()


def main():
    if sys.argv[1] == "--inside":
        inside(sys.argv[3], sys.argv[2])
        return
    program, work = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    refused = ws.landing.namespaces_refused()
    if refused:
        print(f"skipped: no private namespaces for the HTTPS landing page: {refused}")
        sys.exit(ws.landing.SKIP)
    shutil.rmtree(work, ignore_errors=True)
    # The test writes the page's mode into its own copy of the site.
    site = os.path.join(work, "site")
    shutil.copytree(FIXTURE, site)
    sys.exit(ws.outside(os.path.abspath(__file__), site, work, [program]))


if __name__ == "__main__":
    main()
