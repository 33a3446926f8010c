#!/usr/bin/python3
"""Quitting with a web-view window open, and "Clear all" while one is open.

Closing the main window at once after a page stored a cookie and a local-storage value logs
"on close", ends the program with status 0, and both values are there after a restart. "Clear
all" with a window open, then a new window: the new page finds nothing from before, and what it
stores then survives a restart intact.

Usage: test_quit_and_clear.py <tallowmere executable> <work folder>
"""

import os

import webkit_session as ws
from webkit_session import check
from test_data_persistence import SITE, reports


def open_and_read_report(app, work):
    before = len(reports(work))
    app.press("Open WebView")
    found = ws.gui_harness.wait_for(lambda: len(reports(work)) > before, timeout=20)
    check(found, "the page reported nothing")
    return reports(work)[-1] if found else None


def quit_at_once(app, connection, name):
    app.quit(connection)
    check(app.process.returncode == 0, f"{name}: exit status {app.process.returncode}")
    check(app.lines().count("on close") >= 1, f"{name}: no 'on close' when quitting")


def inside(exe, work):
    from Xlib import display
    ws.gui_harness.reexec_under_session_bus()
    connection = display.Display()

    first = ws.App(exe, work, "first")
    check(open_and_read_report(first, work) == "storage=none&cookie=none", "fresh start")
    # No pause: whatever the page stored must still reach the disk.
    quit_at_once(first, connection, "first")
    check(first.lines().count("on close") == 1, "first: 'on close' logged more than once")

    second = ws.App(exe, work, "second")
    check(open_and_read_report(second, work) == "storage=set&cookie=set",
          "after quitting at once: " + repr(reports(work)[-1:]))
    second.press("Clear all")
    check(second.wait_for_lines(lambda lines: "Clear complete" in lines, timeout=30),
          "no 'Clear complete' with a window open")
    check(open_and_read_report(second, work) == "storage=none&cookie=none",
          "the window after the clear found earlier data: " + repr(reports(work)[-1:]))
    quit_at_once(second, connection, "second")

    third = ws.App(exe, work, "third")
    check(open_and_read_report(third, work) == "storage=set&cookie=set",
          "what the window after the clear stored did not survive: " + repr(reports(work)[-1:]))
    quit_at_once(third, connection, "third")
    ws.finish()


if __name__ == "__main__":
    ws.main(__file__, SITE, inside)
