#!/usr/bin/python3
"""The title bar from the keyboard: the real program and engine under a private X server, with
a landing page over HTTPS in private namespaces.

After a click on the page's link, F6 puts the focus on the bar's Back button; Return presses
it (the page goes back, the focus stays in the bar on Forward); F6 again gives the keyboard
back to the page, whose keydown listener names the next key in the title the bar shows. Tab
leaves the page for the bar's first enabled button, goes through the bar, and past its last
button back to the page.

Usage: title_bar_keys_test.py <path of tallowmere>
"""

import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "support", "landing"))
sys.path.insert(0, HERE)
import gui_harness  # noqa: E402
import landing  # noqa: E402
from title_bar_checks import (Checks, bar_button, click_at, has_label, live_buttons,  # noqa: E402
                              wait_enabled)


def key(env, name):
    """A real key press (XTest) to the window that has the X focus."""
    subprocess.run(["xdotool", "key", name], env=env, check=True)


def wait_focused(app, name):
    import pyatspi

    def probe():
        buttons = live_buttons(app, name)
        return len(buttons) == 1 and buttons[0].getState().contains(pyatspi.STATE_FOCUSED)
    return gui_harness.wait_for(probe, timeout=10)


def web_view_window(connection, pid):
    for window in gui_harness.mapped_windows_of(connection, pid):
        try:
            if window.get_wm_name() == "WebView":
                return window
        except Exception:
            continue
    return None


def check_keys(checks, env, pid, connection):
    app = gui_harness.wait_for(lambda: gui_harness.accessible_app_of(pid))
    opens = app and gui_harness.wait_for(
        lambda: [b for b in gui_harness.push_buttons(app, "Open WebView")
                 if gui_harness.is_enabled(b)])
    if not checks.expect(bool(opens), "the main window offers Open WebView"):
        return
    opens[0].queryAction().doAction(0)
    window = gui_harness.wait_for(lambda: web_view_window(connection, pid))
    back = window and bar_button(app, "Back")
    if not checks.expect(back is not None, "a web-view window maps with its bar"):
        return
    window.raise_window()
    connection.sync()
    bar = back.parent  # the bar alone is quick to search
    if not checks.expect(gui_harness.wait_for(lambda: has_label(bar, "Keys landing")),
                         "the bar shows the landing page"):
        return

    click_at(env, 600, 400)  # the page is one big link
    # No window manager gives the window the keyboard on a click.
    subprocess.run(["xdotool", "windowfocus", "--sync", str(window.id)], env=env, check=True)
    if not checks.expect(wait_enabled(bar, "Back", True) and
                         gui_harness.wait_for(lambda: has_label(bar, "Keys second")),
                         "after following the link, back is enabled"):
        return

    key(env, "F6")
    if not checks.expect(wait_focused(bar, "Back"), "F6 from the page focuses Back"):
        return
    key(env, "Return")
    checks.expect(gui_harness.wait_for(lambda: has_label(bar, "Keys landing")) and
                  wait_enabled(bar, "Back", False),
                  "Return on the focused Back returns to the landing page")
    checks.expect(wait_focused(bar, "Forward"),
                  "with Back disabled the focus stays in the bar, on Forward")

    key(env, "F6")
    key(env, "k")
    if not checks.expect(gui_harness.wait_for(lambda: has_label(bar, "Pressed k")),
                         "F6 from the bar gives the keyboard back to the page"):
        return

    # The page's first Tab goes to its link, the next one out of the page: into the bar, on its
    # first enabled button, with no button skipped.
    key(env, "Tab")
    checks.expect(gui_harness.wait_for(lambda: has_label(bar, "Pressed Tab")),
                  "the page sees its first Tab")
    key(env, "Tab")
    checks.expect(wait_focused(bar, "Forward"), "Tab past the page's link focuses Forward")
    key(env, "Tab")
    checks.expect(wait_focused(bar, "Reload"), "Tab goes on to Reload")
    key(env, "Tab")
    key(env, "j")
    checks.expect(gui_harness.wait_for(lambda: has_label(bar, "Pressed j")),
                  "Tab past the bar's last button gives the keyboard back to the page")


def inside(executable):
    """Runs in the sandbox, under its own session bus."""
    gui_harness.reexec_under_session_bus()
    checks = Checks()
    env = dict(os.environ)
    connection = gui_harness.xdisplay.Display(env["DISPLAY"])
    program = subprocess.Popen([executable], env=env, stdout=subprocess.DEVNULL,
                               stdin=subprocess.DEVNULL)
    try:
        check_keys(checks, env, program.pid, connection)
    finally:
        program.kill()
        program.wait()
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
            tempfile.TemporaryDirectory(prefix="tallowmere-keys-sandbox-") as work:
        env = {name: value for name, value in os.environ.items()
               if name not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env.update({"DISPLAY": xvfb.display_name, "GDK_BACKEND": "x11"})
        status = landing.run(["/usr/bin/python3", os.path.abspath(__file__), "--inside",
                              executable], root=os.path.join(HERE, "keys_site"), work=work,
                             env=env)
    sys.exit(status)


if __name__ == "__main__":
    main()
