#!/usr/bin/python3
"""The address of the link under the real pointer, shown by the window over the page.

On the landing page, the pointer over the link to page B shows that link's address in a label
of the window; moved off the link, the label is gone. Over a link at the bottom left, the
address shows where the pointer is, and a click there still reaches the page: the label lets
the pointer through.

Usage: test_link_hover.py <tallowmere executable> <work folder>
"""

import os
import subprocess

import webkit_session as ws
from webkit_session import check

ws.sys.path.insert(0, os.path.join(ws.HERE, "..", "titlebar"))
from title_bar_checks import bar_button, has_label, showing_label  # noqa: E402

SITE = os.path.join(ws.HERE, "fixtures", "history")
TITLE_BAR = 40


def point_at(y, x=300):
    subprocess.run(["xdotool", "mousemove", "0", "0", "mousemove", "--sync", str(x), str(y)],
                   check=True)


def follow(accessible, window):
    back = bar_button(accessible, "Back")
    if not check(back is not None, "no title bar"):
        return
    check(ws.gui_harness.wait_for(lambda: has_label(back.parent, "Page A")),
          "the landing page did not load")
    address = ws.ORIGIN + "/b.html"
    point_at(TITLE_BAR + 45)
    check(ws.gui_harness.wait_for(lambda: showing_label(accessible, address)),
          f"the pointer over the link does not show {address}")
    # Below the page's links.
    point_at(TITLE_BAR + 400)
    check(ws.gui_harness.wait_for(lambda: not showing_label(accessible, address)),
          "the link's address stays after the pointer left the link")
    # The window sits at the screen's corner: no window manager moves it.
    bottom = window.get_geometry().height - 3
    point_at(bottom, x=5)
    address = ws.ORIGIN + "/c.html"
    check(ws.gui_harness.wait_for(lambda: showing_label(accessible, address)),
          f"the pointer over the link at the bottom does not show {address}")
    subprocess.run(["xdotool", "click", "1"], check=True)
    check(ws.gui_harness.wait_for(lambda: has_label(back.parent, "Page C")),
          "a click under the link's address did not reach the page")


def inside(exe, work):
    from Xlib import display
    ws.gui_harness.reexec_under_session_bus()
    connection = display.Display()
    app = ws.App(exe, work, "tallowmere")
    try:
        accessible, window = app.open_web_view(connection)
        if window:
            follow(accessible, window)
    finally:
        app.quit(connection)
    ws.finish()


if __name__ == "__main__":
    ws.main(__file__, SITE, inside)
