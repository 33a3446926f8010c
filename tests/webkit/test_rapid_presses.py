#!/usr/bin/python3
"""An impatient user: 200 presses of "Open WebView" 20 ms apart.

The program survives, logs the 1 200 probe lines (results or failures), keeps its page
processes and title-bar instances bounded by the windows that are really there, and leaves
nothing behind once the last window is closed.

Usage: test_rapid_presses.py <tallowmere executable> <work folder>
"""

import os
import threading
import time

import webkit_session as ws
from webkit_session import check

SITE = os.path.join(ws.SUPPORT, "landing", "site")
PRESSES = 200
# Each press replaces the window before it; a replaced one may still be closing. The engine
# may also keep a spare page process ready.
MOST_ALIVE = 6


def probe_lines(lines):
    return [line for line in lines if line.startswith("evaluateJavaScript")]


def title_bars(app, exe):
    return {pid for pid, path in ws.processes().items()
            if pid != app.process.pid and os.path.basename(path) == os.path.basename(exe)}


def inside(exe, work):
    from Xlib import display
    ws.gui_harness.reexec_under_session_bus()
    connection = display.Display()
    app = ws.App(exe, work, "tallowmere")
    button = app.button("Open WebView")
    check(button is not None, "no 'Open WebView' button")
    check(ws.gui_harness.wait_for(lambda: ws.gui_harness.is_enabled(button), timeout=20),
          "'Open WebView' never became enabled")

    most = {"web": 0, "bars": 0}
    watching = threading.Event()

    def watch():
        while not watching.is_set():
            most["web"] = max(most["web"], len(ws.web_processes()))
            most["bars"] = max(most["bars"], len(title_bars(app, exe)))
            time.sleep(0.02)

    watcher = threading.Thread(target=watch)
    watcher.start()
    action = button.queryAction()
    for _ in range(PRESSES):
        action.doAction(0)
        time.sleep(0.02)

    done = app.wait_for_lines(lambda lines: len(probe_lines(lines)) >= 6 * PRESSES, timeout=240)
    watching.set()
    watcher.join()
    print(f"most alive at once: {most['web']} page processes, {most['bars']} title bars",
          flush=True)
    check(app.process.poll() is None, f"the program ended with status {app.process.returncode}")
    check(done, f"{len(probe_lines(app.lines()))} probe lines, not {6 * PRESSES}")
    check(most["web"] <= MOST_ALIVE, f"{most['web']} page processes alive at once")
    check(most["bars"] <= MOST_ALIVE, f"{most['bars']} title bars alive at once")

    windows = [w for w in ws.gui_harness.mapped_windows_of(connection, app.process.pid)
               if w.get_wm_name() == "WebView"]
    check(len(windows) == 1, f"{len(windows)} web-view windows left open")
    for window in windows:
        ws.gui_harness.close_window(connection, window)
    check(ws.gui_harness.wait_for(lambda: not title_bars(app, exe) and not ws.web_processes(),
                                  timeout=30),
          f"left after the last window closed: {len(title_bars(app, exe))} title bars, "
          f"{len(ws.web_processes())} page processes")
    app.quit(connection)
    check(app.process.returncode == 0, f"exit status {app.process.returncode}")
    ws.finish()


if __name__ == "__main__":
    ws.main(__file__, SITE, inside)
