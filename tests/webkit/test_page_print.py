#!/usr/bin/python3
"""A page that calls print() at once and again 300 ms after each dialog, in the real program.

- The print dialog shows, and the page's print() returns meanwhile; the user's close of the window (WM_DELETE_WINDOW) logs "on close"
  within 2 s and takes the dialog with it. With another such window open, closing the main
  window ends the program with status 0 within 10 s.
- The page's first dialog offers no way to stop it; its second offers "Don't let this page
  print again", and once that is ticked the page shows no more dialogs. The user's own Ctrl+P
  still opens one, and its Print writes the page to a file (the desktop's file printer).

Usage: test_page_print.py <tallowmere executable> <work folder>
"""

import os
import subprocess

import webkit_session as ws
from webkit_session import check

SITE = os.path.join(ws.HERE, "fixtures", "print")
CLOSE_BOUND = 2.0
QUIT_BOUND = 10.0
# Polling and the round trip to the X server, on a loaded machine.
SLACK = 0.5
STOP = "Don't let this page print again"


def find(accessible, role, name):
    import pyatspi
    try:
        return pyatspi.utils.findDescendant(
            accessible, lambda node: node.getRoleName() == role and node.name == name)
    except Exception:
        return None


def print_dialog(app):
    accessible = ws.gui_harness.accessible_app_of(app.process.pid)
    return accessible and find(accessible, "dialog", "Print")


def cancel(dialog):
    buttons = ws.gui_harness.push_buttons(dialog, "Cancel")
    if check(buttons, "the print dialog has no Cancel"):
        buttons[0].queryAction().doAction(0)


def returns(work):
    return sum(uri.startswith("/report.png?returned=") for _, _, uri, _ in ws.access_log(work))


def printed_files():
    return [os.path.join(folder, name) for folder, _, names in os.walk(os.environ["HOME"])
            for name in names if name.endswith(".pdf")
            and os.path.getsize(os.path.join(folder, name)) > 0]


def print_to_file(dialog):
    """Print, to the desktop's file printer: a file is written."""
    printer = ws.gui_harness.wait_for(lambda: find(dialog, "table cell", "Print to File"),
                                      timeout=10)
    if not printer:
        print("no file printer here: the print itself is not checked", flush=True)
        cancel(dialog)
        return
    printers = printer.parent.queryTable()
    printers.addRowSelection(printers.getRowAtIndex(printer.getIndexInParent()))
    buttons = ws.gui_harness.push_buttons(dialog, "Print")
    if not check(buttons and ws.gui_harness.wait_for(
            lambda: ws.gui_harness.is_enabled(buttons[0]), timeout=10),
            "the print dialog's Print stays disabled with the file printer chosen"):
        cancel(dialog)
        return
    buttons[0].queryAction().doAction(0)
    check(ws.gui_harness.wait_for(printed_files, timeout=20), "Print wrote no file")


def closed_over_print_loop(exe, work, connection):
    app = ws.App(exe, work, "closed")
    try:
        _, window = app.open_web_view(connection)
        check(ws.gui_harness.wait_for(lambda: print_dialog(app)), "the page's print shows no dialog")
        # The page goes on while the dialog shows: nothing of it waits on the user.
        check(ws.gui_harness.wait_for(lambda: returns(work) >= 2, timeout=10),
              f"the page's print() returned {returns(work)} times while the dialog showed")
        if window is not None:
            check(ws.close_within(app, connection, window, CLOSE_BOUND + SLACK,
                                  "the print dialog"),
                  f"the window over a print loop was not closed within {CLOSE_BOUND} s")
            check(ws.gui_harness.wait_for(lambda: not print_dialog(app), timeout=5),
                  "the print dialog outlived its window")

        app.press("Open WebView")
        check(ws.gui_harness.wait_for(lambda: print_dialog(app)),
              "the second window's page shows no print dialog")
    finally:
        ws.quit_within(app, connection, QUIT_BOUND + SLACK, "a print loop")


def stopped_by_the_user(exe, work, connection):
    app = ws.App(exe, work, "stopped")
    try:
        _, window = app.open_web_view(connection)
        first = ws.gui_harness.wait_for(lambda: print_dialog(app))
        if not check(first, "the page's print shows no dialog"):
            return
        check(not find(first, "check box", STOP), "the page's first print offers to stop more")
        cancel(first)
        stop = ws.gui_harness.wait_for(
            lambda: (lambda dialog: dialog and find(dialog, "check box", STOP))(print_dialog(app)))
        if not check(stop, "the page's second print offers no way to stop more"):
            return
        stop.queryAction().doAction(0)
        cancel(print_dialog(app))
        check(ws.gui_harness.wait_for(lambda: not print_dialog(app), timeout=5),
              "the print dialog stayed after Cancel")
        # Three more of the page's prints since the dialog closed: a dialog of theirs would
        # show by now.
        asked = returns(work)
        check(ws.gui_harness.wait_for(lambda: returns(work) >= asked + 3 or print_dialog(app),
                                      timeout=20),
              "the page stopped asking to print")
        check(not print_dialog(app), "the page still prints after the user stopped it")

        # The user's own print is not the page's.
        if window is not None:
            subprocess.run(["xdotool", "windowfocus", "--sync", str(window.id)], check=True)
            subprocess.run(["xdotool", "key", "ctrl+p"], check=True)
            mine = ws.gui_harness.wait_for(lambda: print_dialog(app), timeout=10)
            if check(mine, "Ctrl+P opened no print dialog over a page stopped from printing"):
                check(not find(mine, "check box", STOP), "the user's own print offers to stop")
                print_to_file(mine)
    finally:
        app.quit(connection)


def inside(exe, work):
    from Xlib import display
    ws.gui_harness.reexec_under_session_bus()
    connection = display.Display()
    for scenario in (closed_over_print_loop, stopped_by_the_user):
        print(f"== {scenario.__name__}", flush=True)
        open(os.path.join(work, "access.log"), "w").close()
        scenario(exe, work, connection)
    ws.finish()


if __name__ == "__main__":
    ws.main(__file__, SITE, inside)
