#!/usr/bin/python3
"""The bar as the window's one title bar, under a private X server.

- The stand-in window (title_bar_test_host), the desktop's decoration layout set to
  "icon:maximize,close": the bar shows Maximize and Close, no Minimize; a click on Close and the
  click action of Maximize reach the window as commands; the window's maximised state turns
  Maximize into Restore and back; a drag on the bar's own space asks the window to move from
  where the press was, with the press's button; a double click there asks
  for maximise (and no move), a right click for the window's menu.
- The real program and engine, with the landing page over HTTPS in private namespaces, under
  openbox: the web-view window asks for no decoration (_MOTIF_WM_HINTS) and gets no frame;
  Maximize's click action maximises it and Restore's restores it; a double click on the bar
  maximises it and back; a drag on the bar
  moves it; Close's click action closes it as the desktop's close does (one "on close").
  Where openbox is missing, the window manager's part is skipped with the reason, after the
  rest passed.

Usage: title_bar_window_controls_test.py <title_bar_test_host> <tallowmere>
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "support", "landing"))
sys.path.insert(0, HERE)
import gui_harness  # noqa: E402
import landing  # noqa: E402
from title_bar_checks import Checks, Log, bar_button, children_of, live_buttons  # noqa: E402

MWM_HINTS_DECORATIONS = 2


def set_decoration_layout(env, layout):
    folder = os.path.join(env["XDG_CONFIG_HOME"], "gtk-3.0")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "settings.ini"), "w") as settings:
        settings.write("[Settings]\ngtk-decoration-layout=%s\n" % layout)


def centre(accessible):
    import pyatspi
    extents = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return extents.x + extents.width // 2, extents.y + extents.height // 2


def xdotool(env, *words):
    subprocess.run(["xdotool", *[str(word) for word in words]], env=env, check=True)


def drag(env, x, y, dx, dy, steps=8):
    """A press at (x, y), a drag by (dx, dy) in steps as a hand makes it, and a release."""
    xdotool(env, "mousemove", 0, 0, "mousemove", "--sync", x, y, "mousedown", 1)
    for step in range(1, steps + 1):
        time.sleep(0.1)
        xdotool(env, "mousemove", x + dx * step // steps, y + dy * step // steps)
    time.sleep(0.3)
    xdotool(env, "mouseup", 1)


def double_click(env, x, y):
    # Apart from any click before: within the toolkit's double-click time, it would be a triple.
    time.sleep(1)
    xdotool(env, "mousemove", 0, 0, "mousemove", "--sync", x, y, "click", "--repeat", 2,
            "--delay", 80, 1)


def bar_space(maximize):
    """A point of the bar's own space: left of its window controls, over the title's room."""
    x, y = centre(maximize)
    return x - 120, y


def check_stand_in(checks, executable, env, root):
    set_decoration_layout(env, "icon:maximize,close")
    log = Log(os.path.join(root, "stand-in"))
    with open(log.path, "wb") as out:
        host = subprocess.Popen([executable], env=env, stdin=subprocess.PIPE, stdout=out)
    try:
        app = gui_harness.wait_for(lambda: gui_harness.accessible_app_of(host.pid))
        close = app and bar_button(app, "Close")
        maximize = app and bar_button(app, "Maximize")
        if not checks.expect(close is not None and maximize is not None,
                             "the bar shows the layout's Maximize and Close"):
            return
        import pyatspi
        checks.expect(not [button for button in live_buttons(app, "Minimize")
                           if button.getState().contains(pyatspi.STATE_VISIBLE)],
                      "and no Minimize, which it leaves out")
        x, y = centre(close)
        xdotool(env, "mousemove", 0, 0, "mousemove", "--sync", x, y, "click", 1)
        checks.expect(log.wait_for_count(b"command: close", 1), "a click on Close reaches the window")
        maximize.queryAction().doAction(0)
        checks.expect(log.wait_for_count(b"command: maximize", 1),
                      "Maximize's click action reaches the window")
        host.stdin.write(b"maximized 1\n")
        host.stdin.flush()
        restore = bar_button(app, "Restore")
        checks.expect(restore is not None and not live_buttons(app, "Maximize"),
                      "a maximised window's Maximize becomes Restore")
        host.stdin.write(b"maximized 0\n")
        host.stdin.flush()
        maximize = bar_button(app, "Maximize")
        checks.expect(maximize is not None and not live_buttons(app, "Restore"),
                      "and back to Maximize once it is not")
        if maximize is None:
            return

        x, y = bar_space(maximize)
        drag(env, x, y, 80, 40)
        expected = b"command: move 1 %d %d " % (x, y)
        checks.expect(gui_harness.wait_for(
            lambda: any(line.startswith(expected) for line in log.lines()), timeout=10),
            "a drag on the bar's space asks the window to move from the press")
        moves = sum(line.startswith(b"command: move") for line in log.lines())
        double_click(env, x, y)
        checks.expect(log.wait_for_count(b"command: maximize", 2),
                      "a double click on the bar's space asks for maximise")
        time.sleep(0.3)
        checks.expect(sum(line.startswith(b"command: move") for line in log.lines()) == moves,
                      "a double click moves nothing")
        xdotool(env, "mousemove", 0, 0, "mousemove", "--sync", x, y, "click", 3)
        checks.expect(gui_harness.wait_for(lambda: any(
            line.startswith(b"command: menu 3 %d %d " % (x, y)) for line in log.lines())),
            "a right click on the bar's space asks for the window's menu")
        checks.expect(log.count(b"command: close") == 1 and
                      log.count(b"command: maximize") == 2,
                      "presses on the bar's space close nothing")
    finally:
        if host.poll() is None:
            host.kill()
        host.wait()


def client_window(connection, pid, name):
    """The client window of pid named name, wherever a window manager has put it."""
    from Xlib import Xatom
    root = connection.screen().root
    clients = root.get_full_property(connection.intern_atom("_NET_CLIENT_LIST"), Xatom.WINDOW)
    candidates = [connection.create_resource_object("window", wid) for wid in clients.value] \
        if clients else gui_harness.windows_of(connection, pid)
    for window in candidates:
        try:
            if window.get_wm_name() == name:
                return window
        except Exception:
            continue
    return None


def cardinals(connection, window, name):
    from Xlib import X
    prop = window.get_full_property(connection.intern_atom(name), X.AnyPropertyType)
    return list(prop.value) if prop is not None and len(prop.value) else None


def is_maximized(connection, window):
    from Xlib import Xatom
    prop = window.get_full_property(connection.intern_atom("_NET_WM_STATE"), Xatom.ATOM)
    states = set(prop.value) if prop is not None else set()
    return {connection.intern_atom("_NET_WM_STATE_MAXIMIZED_VERT"),
            connection.intern_atom("_NET_WM_STATE_MAXIMIZED_HORZ")} <= states


def origin(connection, window):
    position = window.translate_coords(connection.screen().root, 0, 0)
    return -position.x, -position.y


def start_openbox(env, connection):
    """openbox on this display, or None where it is not installed."""
    if shutil.which("openbox") is None:
        return None
    wm = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL)
    check = connection.intern_atom("_NET_SUPPORTING_WM_CHECK")
    gui_harness.wait_for(lambda: connection.screen().root.get_full_property(check, 0))
    return wm


def check_with_window_manager(checks, env, connection, app, window):
    button = bar_button(app, "Maximize")
    if not checks.expect(button is not None, "the bar shows Maximize"):
        return
    checks.expect(cardinals(connection, window, "_NET_FRAME_EXTENTS") in ([0, 0, 0, 0], None),
                  "the window manager draws no frame around the window")
    button.queryAction().doAction(0)
    checks.expect(gui_harness.wait_for(lambda: is_maximized(connection, window), timeout=10),
                  "Maximize's click action maximises the window")
    restore = bar_button(app, "Restore")
    if not checks.expect(restore is not None, "the maximised window's bar shows Restore"):
        return
    restore.queryAction().doAction(0)
    checks.expect(gui_harness.wait_for(lambda: not is_maximized(connection, window),
                                       timeout=10) and bar_button(app, "Maximize") is not None,
                  "Restore's click action restores it, and the bar shows Maximize again")
    x, y = bar_space(bar_button(app, "Maximize"))
    double_click(env, x, y)
    checks.expect(gui_harness.wait_for(lambda: is_maximized(connection, window), timeout=10),
                  "a double click on the bar's space maximises the window")
    bar_button(app, "Restore")
    double_click(env, x, y)
    checks.expect(gui_harness.wait_for(lambda: not is_maximized(connection, window),
                                       timeout=10), "and another restores it")
    before = origin(connection, window)
    x, y = bar_space(bar_button(app, "Maximize"))
    drag(env, x, y, -200, 120)
    checks.expect(gui_harness.wait_for(
        lambda: origin(connection, window)[1] - before[1] >= 60, timeout=10),
        "a drag on the bar's space moves the window (from %s to %s)" %
        (before, origin(connection, window)))


def web_view_frame(app):
    """The web-view window's accessible: the main window's header bar has window controls of
    its own, with the same names."""
    import pyatspi
    try:
        found = pyatspi.utils.findAllDescendants(
            app, lambda node: node.getRoleName() == "frame" and node.name == "WebView")
    except Exception:
        return None
    return found[0] if found else None


def inside(executable):
    gui_harness.reexec_under_session_bus()
    checks = Checks()
    env = dict(os.environ)
    set_decoration_layout(env, "menu:minimize,maximize,close")
    root = tempfile.mkdtemp(prefix="tallowmere-controls-")
    connection = gui_harness.xdisplay.Display(env["DISPLAY"])
    wm = start_openbox(env, connection)
    log = Log(os.path.join(root, "stdout"))
    with open(log.path, "wb") as out:
        program = subprocess.Popen([executable], env=env, stdout=out, stdin=subprocess.DEVNULL)
    skipped = None
    try:
        app = gui_harness.wait_for(lambda: gui_harness.accessible_app_of(program.pid))
        opens = app and gui_harness.wait_for(
            lambda: [b for b in gui_harness.push_buttons(app, "Open WebView")
                     if gui_harness.is_enabled(b)])
        if not checks.expect(bool(opens), "the main window offers Open WebView"):
            return 1
        opens[0].queryAction().doAction(0)
        window = gui_harness.wait_for(lambda: client_window(connection, program.pid, "WebView"))
        if not checks.expect(window is not None, "a web-view window titled WebView maps"):
            return 1
        frame = gui_harness.wait_for(lambda: web_view_frame(app))
        if not checks.expect(frame is not None, "the web-view window is on the accessibility bus"):
            return 1
        hints = cardinals(connection, window, "_MOTIF_WM_HINTS")
        checks.expect(hints is not None and len(hints) >= 3 and
                      hints[0] & MWM_HINTS_DECORATIONS and hints[2] == 0,
                      "the window asks for no decoration of its own (%s)" % hints)
        if wm is not None:
            check_with_window_manager(checks, env, connection, frame, window)
        else:
            skipped = ("skipped: openbox is not installed (scripts/install-deps --tests): "
                       "maximising and moving through a window manager were not checked")
        close = bar_button(frame, "Close")
        if checks.expect(close is not None, "the bar shows Close"):
            close.queryAction().doAction(0)
            checks.expect(log.wait_for_count(b"on close", 1) and gui_harness.wait_for(
                lambda: client_window(connection, program.pid, "WebView") is None),
                "Close's click action closes the window as the desktop's close does")
            time.sleep(0.5)
            checks.expect(log.count(b"on close") == 1, "and it logs on close once")
    finally:
        if program.poll() is None:
            program.kill()
        program.wait()
        if wm is not None:
            wm.terminate()
            wm.wait()
    print("%d failed" % checks.failures, flush=True)
    if checks.failures:
        return 1
    if skipped:
        print(skipped, flush=True)
        return landing.SKIP
    return 0


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--inside":
        sys.exit(inside(sys.argv[2]))
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    stand_in, executable = (os.path.abspath(path) for path in sys.argv[1:])
    if os.environ.get(gui_harness._BUS_MARKER) != "1":
        gui_harness.reexec_under_session_bus()
    checks = Checks()
    with gui_harness.Xvfb(screen="1280x800x24") as xvfb:
        with tempfile.TemporaryDirectory(prefix="tallowmere-controls-") as root:
            check_stand_in(checks, stand_in, gui_harness.fresh_environment(root, xvfb.display_name),
                           root)
        if checks.failures:
            print("%d failed" % checks.failures)
            sys.exit(1)
        skip = gui_harness.web_views_skip_reason()
        if skip:
            print(skip, flush=True)
            sys.exit(landing.SKIP)
        with tempfile.TemporaryDirectory(prefix="tallowmere-controls-sandbox-") as work:
            env = {key: value for key, value in os.environ.items()
                   if key not in ("DISPLAY", "WAYLAND_DISPLAY", gui_harness._BUS_MARKER)}
            env.update({"DISPLAY": xvfb.display_name, "GDK_BACKEND": "x11"})
            status = landing.run(["/usr/bin/python3", os.path.abspath(__file__), "--inside",
                                  executable], root=os.path.join(HERE, "site"), work=work,
                                 env=env)
    sys.exit(status)


if __name__ == "__main__":
    main()
