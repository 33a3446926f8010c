#!/usr/bin/python3
"""The address of the link under the real pointer, shown by the window over the page.

On the landing page, the pointer over the link to page B shows that link's address in the
window, the site (scheme, host, port) in a label of its own that is never cut; moved off the
link, the address is gone. Over a link at the bottom left, where the address stands, the
address moves to the bottom right, and a click there still reaches the page.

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


def showing_address(accessible, path):
    """Whether the window shows the link's address: the site, then the path."""
    return showing_label(accessible, ws.ORIGIN) and showing_label(accessible, path)


def site_label_x(accessible):
    """Where the label of the address's site starts on screen, or None while none shows."""
    import pyatspi
    try:
        found = pyatspi.utils.findAllDescendants(
            accessible, lambda node: node.getRoleName() == "label" and node.name == ws.ORIGIN
            and node.getState().contains(pyatspi.STATE_SHOWING))
        return found[0].queryComponent().getExtents(pyatspi.DESKTOP_COORDS).x if found else None
    except Exception:
        return None


def follow(accessible, window):
    back = bar_button(accessible, "Back")
    if not check(back is not None, "no title bar"):
        return
    check(ws.gui_harness.wait_for(lambda: has_label(back.parent, "Page A")),
          "the landing page did not load")
    point_at(TITLE_BAR + 45)
    check(ws.gui_harness.wait_for(lambda: showing_address(accessible, "/b.html")),
          f"the pointer over the link does not show {ws.ORIGIN} and /b.html")
    left = site_label_x(accessible)
    check(left is not None and left < 50, f"the address does not stand at the left: {left}")
    # Below the page's links.
    point_at(TITLE_BAR + 400)
    check(ws.gui_harness.wait_for(lambda: not showing_label(accessible, "/b.html")),
          "the link's address stays after the pointer left the link")
    # The window sits at the screen's corner: no window manager moves it.
    geometry = window.get_geometry()
    point_at(geometry.height - 3, x=5)
    check(ws.gui_harness.wait_for(lambda: showing_address(accessible, "/c.html")),
          f"the pointer over the link at the bottom does not show {ws.ORIGIN} and /c.html")
    check(ws.gui_harness.wait_for(lambda: (site_label_x(accessible) or 0) > geometry.width // 2),
          f"the address under the pointer did not move aside: at {site_label_x(accessible)}")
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
