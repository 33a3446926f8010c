#!/usr/bin/python3
"""The title bar of real web-view windows: the real program, the real engine, under a private
X server, with the landing page served over HTTPS inside private namespaces.

Checks: opening a window starts exactly one title-bar instance, whose args line appears whole
and which names itself; the web-view window has the main window's WM_CLASS;
after a click on a link, back is enabled and a pointer click on it returns to the landing
page; while a slow page loads the third button is Stop, the bar shows the
page's host and a progress line, and a click on stop ends the load, the line and the host;
closing the window ends its instance; killing the program with SIGKILL while a window is open
leaves no instance running.

Usage: title_bar_web_view_test.py <path of tallowmere>
"""

import os
import signal
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "support", "landing"))
sys.path.insert(0, HERE)
import gui_harness  # noqa: E402
import landing  # noqa: E402
from title_bar_checks import (BAR_ARGS_LINE, Checks, Log, bar_button, children_of,  # noqa: E402
                              click, click_at, has_label, is_running, live_buttons,
                              wait_enabled)

GONE_TIMEOUT = 5


def title_bars_of(pid):
    """Running children of pid started as title bars (the engine's own processes are not)."""
    found = []
    for child in children_of(pid):
        try:
            with open("/proc/%d/cmdline" % child, "rb") as cmdline:
                words = cmdline.read().split(b"\0")
        except OSError:
            continue
        if b"--tallowmere-title-bar" in words:
            found.append(child)
    return found


def comm_of(pid):
    """The process name that ps and top show."""
    try:
        with open("/proc/%d/comm" % pid) as comm:
            return comm.read().strip()
    except OSError:
        return None


def web_view_window(connection, pid):
    for window in gui_harness.mapped_windows_of(connection, pid):
        try:
            if window.get_wm_name() == "WebView":
                return window
        except Exception:
            continue
    return None


class Program:
    def __init__(self, executable, env, root, name):
        self.log = Log(os.path.join(root, "stdout-" + name))
        with open(self.log.path, "wb") as out:
            self.process = subprocess.Popen([executable], env=env, stdout=out,
                                            stdin=subprocess.DEVNULL)
        self.app = None

    def open_web_view(self, checks, connection):
        """Presses "Open WebView"; returns the web-view window and its one title bar."""
        pid = self.process.pid
        self.app = gui_harness.wait_for(lambda: gui_harness.accessible_app_of(pid))
        opens = self.app and gui_harness.wait_for(
            lambda: [b for b in gui_harness.push_buttons(self.app, "Open WebView")
                     if gui_harness.is_enabled(b)])
        if not checks.expect(bool(opens), "the main window offers Open WebView"):
            return None, None
        opens[0].queryAction().doAction(0)
        window = gui_harness.wait_for(lambda: web_view_window(connection, pid))
        bars = gui_harness.wait_for(lambda: title_bars_of(pid))
        checks.expect(window is not None, "a web-view window maps")
        return window, (bars[0] if bars else None)

    def end(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()


def progress_pixels(connection):
    """Pixels of the accent colour along the bottom edge of the 40 px bar at the screen's top."""
    from Xlib import X
    root = connection.screen().root
    width = 400
    raw = root.get_image(0, 34, width, 6, X.ZPixmap, 0xffffffff).data
    count = 0
    for offset in range(0, len(raw), 4):
        blue, green, red = raw[offset], raw[offset + 1], raw[offset + 2]
        if blue > 150 and blue - red > 60:
            count += 1
    return count


def check_navigation(checks, env, program, connection, window):
    window.raise_window()
    connection.sync()
    back = bar_button(program.app, "Back")
    if not checks.expect(back is not None, "the bar's buttons are found in the window"):
        return
    # Search the bar alone from here on: walking the page's own accessible tree while it loads
    # is slow.
    app = back.parent
    if not checks.expect(
                         wait_enabled(app, "Back", False) and
                         gui_harness.wait_for(lambda: has_label(app, "Tallowmere landing")),
                         "the bar shows the landing page, back disabled"):
        return
    checks.expect(bar_button(app, "Reload") is not None, "once loaded the third button is Reload")

    click_at(env, 600, 400)  # the page is one big link
    checks.expect(wait_enabled(app, "Back", True) and
                  gui_harness.wait_for(lambda: has_label(app, "Second page")),
                  "after following a link, back is enabled")
    click(env, bar_button(app, "Back"))
    checks.expect(wait_enabled(app, "Back", False) and wait_enabled(app, "Forward", True) and
                  gui_harness.wait_for(lambda: has_label(app, "Tallowmere landing")),
                  "a click on back returns to the landing page, forward enabled")

    click_at(env, 600, 400)
    checks.expect(gui_harness.wait_for(lambda: has_label(app, "Second page")),
                  "forward again to the second page")
    click_at(env, 600, 400)  # a page that answers after 30 s
    stop = bar_button(app, "Stop", timeout=10)
    if not checks.expect(stop is not None and not live_buttons(app, "Reload"),
                         "while the slow page loads the third button is Stop"):
        return
    host = landing.Landing().shown_host
    checks.expect(gui_harness.wait_for(lambda: has_label(app, host), timeout=10) and
                  not has_label(app, "Second page"),
                  "while the slow page loads the bar shows its host, not the previous title")
    checks.expect(gui_harness.wait_for(lambda: progress_pixels(connection) > 0, timeout=10),
                  "while the slow page loads a progress line runs along the bar's bottom edge")
    click(env, stop)
    checks.expect(bar_button(app, "Reload", timeout=10) is not None and
                  not live_buttons(app, "Stop"),
                  "a click on stop ends the load long before the page answers")
    checks.expect(gui_harness.wait_for(lambda: progress_pixels(connection) == 0, timeout=10) and
                  gui_harness.wait_for(lambda: has_label(app, "Second page")),
                  "a stopped load leaves no progress line and the page's own title")


def inside(executable):
    """Runs in the sandbox, under its own session bus."""
    gui_harness.reexec_under_session_bus()
    checks = Checks()
    env = dict(os.environ)
    root = tempfile.mkdtemp(prefix="tallowmere-titlebar-web-")
    connection = gui_harness.xdisplay.Display(env["DISPLAY"])

    program = Program(executable, env, root, "first")
    try:
        window, bar = program.open_web_view(checks, connection)
        if bar is not None:
            checks.expect(len(title_bars_of(program.process.pid)) == 1 and
                          program.log.wait_for_count(BAR_ARGS_LINE, 1) and
                          program.log.count(BAR_ARGS_LINE) == 1,
                          "the window has exactly one title-bar instance, args line whole")
            checks.expect(gui_harness.wait_for(lambda: comm_of(bar) == "tallowmere-bar",
                                               timeout=5),
                          "the instance names itself 'tallowmere-bar' (found %r)" % comm_of(bar))
        if window is not None:
            checks.expect(window.get_wm_class() == ("tallowmere", "Tallowmere"),
                          "the web-view window's WM_CLASS is the main window's")
        if window is not None and bar is not None:
            check_navigation(checks, env, program, connection, window)
            gui_harness.close_window(connection, window)
            checks.expect(program.log.wait_for_count(b"on close", 1) and gui_harness.wait_for(
                lambda: not is_running(bar), timeout=GONE_TIMEOUT) and
                not title_bars_of(program.process.pid),
                "closing the window ends its title-bar instance")
    finally:
        program.end()

    program = Program(executable, env, root, "killed")
    try:
        window, bar = program.open_web_view(checks, connection)
        if bar is not None:
            os.kill(program.process.pid, signal.SIGKILL)
            program.process.wait()
            checks.expect(gui_harness.wait_for(lambda: not is_running(bar), timeout=GONE_TIMEOUT),
                          "SIGKILL of the program leaves no title-bar instance running")
    finally:
        program.end()

    print("%d failed" % checks.failures, flush=True)
    return 1 if checks.failures else 0


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--inside":
        sys.exit(inside(sys.argv[2]))
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    executable = os.path.abspath(sys.argv[1])
    skip = gui_harness.web_views_skip_reason()
    if skip:
        print(skip, flush=True)
        sys.exit(landing.SKIP)
    with gui_harness.Xvfb(screen="1280x800x24") as xvfb, \
            tempfile.TemporaryDirectory(prefix="tallowmere-titlebar-sandbox-") as work:
        env = {key: value for key, value in os.environ.items()
               if key not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env.update({"DISPLAY": xvfb.display_name, "GDK_BACKEND": "x11"})
        status = landing.run(["/usr/bin/python3", os.path.abspath(__file__), "--inside",
                              executable], root=os.path.join(HERE, "site"), work=work, env=env)
    sys.exit(status)


if __name__ == "__main__":
    main()
