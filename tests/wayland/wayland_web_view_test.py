#!/usr/bin/python3
"""Web views on a Wayland session without X: the real program and engine as clients of a
headless Weston (no DISPLAY, no XWayland, no pointer or keyboard), at the output scale given,
with the landing page served over HTTPS inside private namespaces.

Checks: the open controls are enabled and a press opens a web-view window titled "WebView";
the six probes log. Then the title bar, whose frames reach the window over its channel as on
X11: exactly one instance starts; its Back, Forward and Reload are found through AT-SPI and work
by their click action; a killed instance comes back within the restart budget with its buttons.
Last, standard error (the bar's processes share it) has no Gdk-CRITICAL line about a missing
pointer.

Usage: wayland_web_view_test.py <path of tallowmere> [--scale N]
"""

import os
import signal
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "support", "landing"))
sys.path.insert(0, os.path.join(HERE, "..", "titlebar"))
import gui_harness  # noqa: E402
import landing  # noqa: E402
from title_bar_checks import (BAR_ARGS_LINE, Checks, Log, bar_button, children_of,  # noqa: E402
                              has_label, is_running, wait_enabled)

PROBES = 6
# The host's restart budget allows a new bar at once; generous for a loaded machine.
RESTART_TIMEOUT = 20


def title_bars_of(pid):
    found = []
    for child in children_of(pid):
        try:
            with open("/proc/%d/cmdline" % child, "rb") as cmdline:
                if b"--tallowmere-title-bar" in cmdline.read().split(b"\0"):
                    found.append(child)
        except OSError:
            continue
    return found


def frames_named(app, name):
    import pyatspi
    try:
        return pyatspi.utils.findAllDescendants(
            app, lambda node: node.getRoleName() == "frame" and node.name == name)
    except Exception:
        return []


def page_link(app):
    """The landing page's one link, as the engine exposes it."""
    import pyatspi
    try:
        links = pyatspi.utils.findAllDescendants(app, lambda node: node.getRoleName() == "link")
    except Exception:
        return None
    return links[0] if links else None


def gdk_criticals(stderr_path):
    with open(stderr_path, "rb") as err:
        return [line for line in err.read().split(b"\n") if b"Gdk-CRITICAL" in line]


def pointer_criticals(stderr_path):
    """GTK looking for a pointer the display does not have. (Its keymap's lookup of the seat's
    keyboard says the same of a display without a seat at every start, the engine's web process
    included: that one is the toolkit's own.)"""
    return [line for line in gdk_criticals(stderr_path)
            if b"pointer" in line or b"GDK_IS_DEVICE" in line]


def check_bar(checks, program):
    """The title bar's checks."""
    pid = program.pid
    log = program.log
    bars = gui_harness.wait_for(lambda: title_bars_of(pid))
    if not checks.expect(bool(bars) and log.wait_for_count(BAR_ARGS_LINE, 1),
                         "one title-bar instance starts for the window"):
        return 1
    app = program.app
    back = bar_button(app, "Back")
    if not checks.expect(back is not None and bar_button(app, "Forward") is not None and
                         bar_button(app, "Reload") is not None,
                         "Back, Forward and Reload are found through AT-SPI"):
        return 1
    bar_app = back.parent
    link = gui_harness.wait_for(lambda: page_link(app))
    if checks.expect(link is not None, "the landing page's link is found"):
        link.queryAction().doAction(0)
    checks.expect(wait_enabled(app, "Back", True) and
                  gui_harness.wait_for(lambda: has_label(bar_app, "Second page")),
                  "after following the link, Back is enabled")
    bar_button(app, "Back").queryAction().doAction(0)
    checks.expect(wait_enabled(app, "Back", False) and wait_enabled(app, "Forward", True) and
                  gui_harness.wait_for(lambda: has_label(bar_app, "Tallowmere landing")),
                  "Back's click action returns to the landing page, Forward enabled")
    bar_button(app, "Forward").queryAction().doAction(0)
    checks.expect(gui_harness.wait_for(lambda: has_label(bar_app, "Second page")),
                  "Forward's click action goes to the second page again")
    requests = log.count(b"url: " + landing.Landing().origin.encode() + b"/second.html")
    bar_button(app, "Reload").queryAction().doAction(0)
    checks.expect(log.wait_for_count(
        b"url: " + landing.Landing().origin.encode() + b"/second.html", requests + 1),
        "Reload's click action loads the page again")

    killed = bars[0]
    os.kill(killed, signal.SIGKILL)
    checks.expect(gui_harness.wait_for(
        lambda: [bar for bar in title_bars_of(pid) if bar != killed], timeout=RESTART_TIMEOUT) and
        gui_harness.wait_for(lambda: not is_running(killed)) and
        bar_button(app, "Back", timeout=RESTART_TIMEOUT) is not None,
        "a killed bar comes back within the restart budget, its buttons found again")
    return 0


class Program:
    def __init__(self, executable, env, root):
        self.log = Log(os.path.join(root, "stdout"))
        self.stderr_path = os.path.join(root, "stderr")
        with open(self.log.path, "wb") as out, open(self.stderr_path, "wb") as err:
            self.process = subprocess.Popen([executable], env=env, stdout=out, stderr=err,
                                            stdin=subprocess.DEVNULL)
        self.pid = self.process.pid
        self.app = None

    def end(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()


def inside(executable):
    gui_harness.reexec_under_session_bus()
    checks = Checks()
    env = dict(os.environ)
    # The compositor's runtime folder, where its socket is; the session bus's own stays apart.
    env["XDG_RUNTIME_DIR"] = env.pop("TALLOWMERE_TEST_WAYLAND_RUNTIME")
    root = tempfile.mkdtemp(prefix="tallowmere-wayland-")
    program = Program(executable, env, root)
    status = 0
    try:
        program.app = gui_harness.wait_for(lambda: gui_harness.accessible_app_of(program.pid))
        opens = program.app and gui_harness.wait_for(
            lambda: [b for b in gui_harness.push_buttons(program.app, "Open WebView")
                     if gui_harness.is_enabled(b)], timeout=60)
        if not checks.expect(bool(opens), "without X the open controls are enabled"):
            return 1
        opens[0].queryAction().doAction(0)
        checks.expect(gui_harness.wait_for(lambda: frames_named(program.app, "WebView"),
                                           timeout=60),
                      "a web-view window titled WebView opens")
        checks.expect(gui_harness.wait_for(
            lambda: sum(line.startswith(b"evaluateJavaScript") for line in program.log.lines())
            >= PROBES, timeout=60), "the six probes log")
        if checks.failures == 0:
            status = check_bar(checks, program)
        pointer = pointer_criticals(program.stderr_path)
        checks.expect(not pointer, "no Gdk-CRITICAL about a missing pointer, the bar's "
                      "included (%d found)" % len(pointer))
    finally:
        program.end()
        with open(program.stderr_path, "rb") as err:
            said = err.read()
        if checks.failures:
            sys.stdout.write("standard error:\n" + said.decode(errors="replace")[-4000:])
    print("%d failed" % checks.failures, flush=True)
    return 1 if checks.failures else status


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--inside":
        sys.exit(inside(sys.argv[2]))
    args = sys.argv[1:]
    scale = 1
    if len(args) == 3 and args[1] == "--scale":
        scale = int(args[2])
        args = args[:1]
    if len(args) != 1:
        sys.exit(__doc__)
    executable = os.path.abspath(args[0])
    skip = gui_harness.weston_missing()
    skip = skip and "skipped: " + skip or gui_harness.web_views_skip_reason()
    if skip:
        print(skip, flush=True)
        sys.exit(landing.SKIP)
    with gui_harness.Weston(scale=scale) as weston, \
            tempfile.TemporaryDirectory(prefix="tallowmere-wayland-sandbox-") as work:
        env = weston.environment(dict(os.environ))
        env["TALLOWMERE_TEST_WAYLAND_RUNTIME"] = env["XDG_RUNTIME_DIR"]
        status = landing.run(["/usr/bin/python3", os.path.abspath(__file__), "--inside",
                              executable], root=os.path.join(HERE, "..", "titlebar", "site"),
                             work=work, env=env)
    sys.exit(status)


if __name__ == "__main__":
    main()
