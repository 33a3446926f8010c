#!/usr/bin/python3
"""A user's click authorises only the navigation it starts, in its own frame, and that
navigation's redirects.

The landing page holds a visible frame with a link and a hidden frame whose server answers,
a few seconds after the page loads, with a redirect to an attachment. The user clicks the link
in the visible frame before that. The attachment behind the hidden frame's redirect is refused
with a line, and no save dialog opens.

Usage: test_click_scope.py <tallowmere executable> <work folder>
"""

import os
import subprocess
import time

import webkit_session as ws
from webkit_session import check
from test_page_policies import save_dialogs

SITE = os.path.join(ws.HERE, "fixtures", "click_scope")
TITLE_BAR = 40


def inside(exe, work):
    from Xlib import display
    ws.gui_harness.reexec_under_session_bus()
    connection = display.Display()
    app = ws.App(exe, work, "tallowmere")
    app.press("Open WebView")
    check(app.wait_for_lines(lambda lines: any(l.endswith("/frame-link.html") for l in lines)),
          "the visible frame did not load")
    time.sleep(0.5)
    # A real click on the frame's link, well before the hidden frame's redirect comes.
    subprocess.run(["xdotool", "mousemove", "0", "0", "mousemove", "--sync", "300",
                    str(TITLE_BAR + 45), "click", "1"], check=True)
    check(app.wait_for_lines(lambda lines: any(l.endswith("/frame-next.html") for l in lines)),
          "the click did not navigate the frame")
    check(app.wait_for_lines(lambda lines: any(
        "Not saved" in l and "/attachment/secret.bin" in l for l in lines), timeout=20),
        "the attachment behind the hidden frame's redirect was not refused")
    accessible = ws.gui_harness.accessible_app_of(app.process.pid)
    time.sleep(1)
    check(not save_dialogs(accessible), "a redirect nobody clicked opened the save dialog")
    app.quit(connection)
    ws.finish()


if __name__ == "__main__":
    ws.main(__file__, SITE, inside)
