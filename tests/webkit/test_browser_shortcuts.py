#!/usr/bin/python3
"""The web-view window's browser keys, pressed as a user would.

Ctrl+plus zooms the page (its innerWidth, which the page reports to the server, shrinks); the
zoom is back when the window opens again, and gone after "Clear all". Ctrl+F on a page with a
word three times says "1 of 3" in the find bar, "2 of 3" after going to the next match, and
none for a text not there. Ctrl+P opens the print dialog. Ctrl+W logs "on close" once.

Usage: test_browser_shortcuts.py <tallowmere executable> <work folder>
"""

import os
import subprocess
import time

import webkit_session as ws
from webkit_session import check

SITE = os.path.join(ws.HERE, "fixtures", "browser")


def widths(work):
    return [int(uri.split("=", 1)[1]) for _, _, uri, _ in ws.access_log(work)
            if uri.startswith("/report.png?width=")]


def open_window(app, connection, work):
    """Opens the window, gives it the keyboard (there is no window manager to do so on a
    click) and returns the first width the page reports."""
    before = len(widths(work))
    app.press("Open WebView")
    check(ws.gui_harness.wait_for(lambda: len(widths(work)) > before, timeout=20),
          "the page reported no width")
    windows = ws.gui_harness.wait_for(lambda: [
        w for w in ws.gui_harness.mapped_windows_of(connection, app.process.pid)
        if w.get_wm_name() == "WebView"])
    check(windows, "no WebView window")
    if windows:
        ws.give_keyboard(app, windows[0])
    return widths(work)[before] if len(widths(work)) > before else None


def key(*names):
    subprocess.run(["xdotool", "key", "--delay", "100", *names], check=True)


def close_with_ctrl_w(app, closes):
    key("ctrl+w")
    check(app.wait_for_lines(lambda lines: lines.count("on close") >= closes, timeout=10),
          "Ctrl+W did not close the window")


def closed_once(app, closes):
    """Called once the program has logged what came after the close: a second "on close"
    would be there by then."""
    check(app.lines().count("on close") == closes, "'on close' logged more than once")


def descendant(app, role, name):
    import pyatspi
    accessible = ws.gui_harness.accessible_app_of(app.process.pid)
    return accessible and pyatspi.utils.findDescendant(
        accessible, lambda node: node.getRoleName() == role and node.name == name)


def inside(exe, work):
    from Xlib import display
    ws.gui_harness.reexec_under_session_bus()
    connection = display.Display()
    app = ws.App(exe, work, "tallowmere")

    plain = open_window(app, connection, work)
    reported = len(widths(work))
    key("ctrl+plus")
    check(ws.gui_harness.wait_for(lambda: any(w < plain for w in widths(work)[reported:])),
          f"Ctrl+plus did not make the page narrower than {plain}: {widths(work)}")
    zoomed = widths(work)[-1]

    key("ctrl+f")
    subprocess.run(["xdotool", "type", "--delay", "50", "apple"], check=True)
    check(ws.gui_harness.wait_for(lambda: descendant(app, "label", "1 of 3"), timeout=10),
          "the find bar did not say 1 of 3")
    # Going to the next match keeps the count of all.
    key("Return")
    check(ws.gui_harness.wait_for(lambda: descendant(app, "label", "2 of 3"), timeout=10),
          "going to the next match did not say 2 of 3")
    subprocess.run(["xdotool", "type", "--delay", "50", "x"], check=True)
    check(ws.gui_harness.wait_for(lambda: descendant(app, "label", "No matches"), timeout=10),
          "the find bar did not say No matches for a text not on the page")
    key("BackSpace")
    check(ws.gui_harness.wait_for(lambda: descendant(app, "label", "1 of 3"), timeout=10),
          "the find bar did not count again after a backspace")
    key("Escape")
    check(ws.gui_harness.wait_for(lambda: not descendant(app, "label", "1 of 3"), timeout=10),
          "Escape left the find bar open")

    key("ctrl+p")
    dialog = ws.gui_harness.wait_for(lambda: descendant(app, "dialog", "Print"), timeout=10)
    check(dialog, "Ctrl+P opened no print dialog")
    if dialog:
        cancel = ws.gui_harness.push_buttons(dialog, "Cancel")
        check(cancel, "the print dialog has no Cancel")
        if cancel:
            cancel[0].queryAction().doAction(0)
        check(ws.gui_harness.wait_for(lambda: not descendant(app, "dialog", "Print")),
              "the print dialog did not close")
    close_with_ctrl_w(app, 1)

    check(open_window(app, connection, work) is not None, "the window did not open again")
    closed_once(app, 1)
    check(ws.gui_harness.wait_for(lambda: widths(work)[-1] == zoomed),
          f"the zoom was not back after reopening: {widths(work)}")
    close_with_ctrl_w(app, 2)

    app.press("Clear all")
    check(app.wait_for_lines(lambda lines: "Clear complete" in lines), "no 'Clear complete'")
    closed_once(app, 2)
    check(open_window(app, connection, work) == plain, "the page opened zoomed after the clear")
    time.sleep(2)
    check(widths(work)[-1] == plain, f"the zoom came back after the clear: {widths(work)}")
    app.quit(connection)
    ws.finish()


if __name__ == "__main__":
    ws.main(__file__, SITE, inside)
