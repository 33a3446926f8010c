#!/usr/bin/python3
"""Closing the main window while the engine module is still being loaded for a hover ends the
program within the quit bound, with status 0 and its log intact.

The module stands in for an engine whose libraries' initialisers take 30 s: the program, with
that module beside a copy of the executable, warms up on a hover, and its main window is closed
while the load is still under way on the worker, once after a hover and once after a press
there too. With the real module, a press at once after the hover opens its window once the
load is done.

Usage: test_quit_during_load.py <tallowmere executable> <slow module> <work folder>
                                <the engine module's file name>
"""

import os
import shutil
import sys
import time

import webkit_session as ws
from webkit_session import check
from test_warm_up import centre, click, move_pointer, open_buttons

SITE = os.path.join(ws.SUPPORT, "landing", "site")
# From the main window's close to the program's end, at the most.
QUIT_BOUND = 10
# Longer than the stand-in's load, so that a program that waits for it is seen to.
WAIT_LIMIT = 45


def quit_while_loading(exe, work, connection, name, press):
    """Hovers 'Open WebView', which starts the module's load on a worker, presses it there
    first where `press` says so, then closes the main window during the load."""
    app = ws.App(exe, work, name)
    icon, body = open_buttons(app)
    move_pointer(*centre(body))
    check(app.wait_for_lines(lambda lines: "slow engine module loading" in lines),
          f"{name}: hovering 'Open WebView' did not start loading the engine module")
    if press:
        click()
    windows = ws.gui_harness.mapped_windows_of(connection, app.process.pid)
    check(len(windows) == 1, f"{name}: {len(windows)} mapped windows, expected the main window")
    closed = time.monotonic()
    for window in windows:
        ws.gui_harness.close_window(connection, window)
    try:
        app.process.wait(timeout=WAIT_LIMIT)
    except ws.subprocess.TimeoutExpired:
        app.process.kill()
        app.process.wait()
    took = time.monotonic() - closed
    check(took < QUIT_BOUND,
          f"{name}: the program ended {took:.1f} s after its main window closed, past "
          f"{QUIT_BOUND} s")
    check(app.process.returncode == 0, f"{name}: exit status {app.process.returncode}")
    lines = app.lines()
    print("\n".join(lines), flush=True)
    check(lines[:1] == ["args: []"], f"{name}: the log starts with {lines[:1]}")


def press_during_real_load(exe, work, connection):
    """With the real engine module: a click at once after the hover, while the hover's load
    most likely still runs, opens the window once the load is done."""
    app = ws.App(exe, work, "real_load")
    icon, body = open_buttons(app)
    move_pointer(*centre(body))
    click()
    check(app.wait_for_lines(lambda lines: len(probe_results(lines)) >= 6),
          "real load: the press's window did not log its six probes")
    check(len(app.web_view_windows(connection)) == 1,
          f"real load: {len(app.web_view_windows(connection))} WebView windows")
    app.quit(connection)
    check(app.process.returncode == 0, f"real load: exit status {app.process.returncode}")


def probe_results(lines):
    return [line for line in lines if line.startswith("evaluateJavaScript")]


def inside(work, slow_exe, exe):
    from Xlib import display
    ws.gui_harness.reexec_under_session_bus()
    connection = display.Display()
    # A press during the load waits for it without holding up the main loop.
    for name, press in [("hover", False), ("press", True)]:
        quit_while_loading(slow_exe, work, connection, name, press)
    press_during_real_load(exe, work, connection)
    ws.finish()


def main():
    if sys.argv[1] == "--inside":
        inside(*sys.argv[2:5])
        return
    program, module, work = (os.path.abspath(arg) for arg in sys.argv[1:4])
    module_name = sys.argv[4]
    refused = ws.landing.namespaces_refused()
    if refused:
        print(f"skipped: no private namespaces for the HTTPS landing page: {refused}")
        sys.exit(ws.landing.SKIP)
    shutil.rmtree(work, ignore_errors=True)
    # The program takes the module beside its executable.
    folder = os.path.join(work, "program")
    os.makedirs(folder)
    shutil.copy2(program, folder)
    shutil.copy2(module, os.path.join(folder, module_name))
    exe = os.path.join(folder, os.path.basename(program))
    sys.exit(ws.outside(os.path.abspath(__file__), SITE, work, [exe, program]))


if __name__ == "__main__":
    main()
