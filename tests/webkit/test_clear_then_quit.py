#!/usr/bin/python3
""""Clear all" pressed just before the main window closes, with a page that keeps storing: the
web data folder is removed only once the engine's network process, which writes into it, has
ended, however the clear's end and the windows' closing fall; "Clear complete" is logged before
the program ends, and the folder does not come back.

Usage: test_clear_then_quit.py <tallowmere executable> <work folder>
"""

import os
import time

import webkit_session as ws
from webkit_session import check
from test_warm_up import network_processes

SITE = os.path.join(ws.HERE, "fixtures", "busy_storage")
DATA_FOLDER = "Tallowmere WebView Data"
# The clear's end and the windows' closing fall either way from one start to the next.
ROUNDS = 5
QUIT_LIMIT = 20
# How long an engine process may outlive the program before the folder is looked at anyway.
ENGINE_END_LIMIT = 30


def engine_processes():
    return {pid for pid, exe in ws.processes().items()
            if os.path.basename(exe) in ("WebKitNetworkProcess", "WebKitWebProcess")}


def writing(work):
    return [uri for _, _, uri, _ in ws.access_log(work) if uri == "/report.png?writing"]


def removed_under_network_process(app, data):
    """Watches the folder and the engine's network processes until the program ends: whether
    the folder was seen gone while one still ran."""
    deadline = time.monotonic() + QUIT_LIMIT
    seen = False
    while app.process.poll() is None and time.monotonic() < deadline:
        # The folder first: a network process seen after its removal outlived that removal.
        if not os.path.exists(data) and network_processes():
            seen = True
        # Far shorter than the engine takes to end its network process.
        time.sleep(0.001)
    return seen


def inside(exe, work):
    from Xlib import display
    ws.gui_harness.reexec_under_session_bus()
    connection = display.Display()
    data = os.path.join(work, "home", "Documents", DATA_FOLDER)
    for round in range(ROUNDS):
        name = f"round {round}"
        app = ws.App(exe, work, f"round{round}")
        before = len(writing(work))
        app.open_web_view(connection)
        check(ws.gui_harness.wait_for(lambda: len(writing(work)) > before, timeout=20),
              f"{name}: the page did not start storing")
        check(os.path.isdir(data), f"{name}: no data folder while the page stores")
        app.press("Clear all")
        for window in ws.gui_harness.mapped_windows_of(connection, app.process.pid):
            if window.get_wm_name() != "WebView":
                ws.gui_harness.close_window(connection, window)
        check(not removed_under_network_process(app, data),
              f"{name}: the data folder was removed while the engine's network process ran")
        app.quit(connection)
        check(app.process.returncode == 0, f"{name}: exit status {app.process.returncode}")
        check("Clear complete" in app.lines(), f"{name}: no 'Clear complete' before the end")
        # Once no engine process is left, nothing can write into the folder again.
        ws.gui_harness.wait_for(lambda: not engine_processes(), timeout=ENGINE_END_LIMIT)
        left = sorted(os.listdir(data)) if os.path.isdir(data) else None
        check(left is None, f"{name}: the data folder is back after the clear, with {left}")
    ws.finish()


if __name__ == "__main__":
    ws.main(__file__, SITE, inside)
