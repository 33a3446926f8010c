#!/usr/bin/python3
"""Failure and crash pages in the real program, read through AT-SPI and driven by keyboard.

Page A -> click to B -> click to C -> Back to B. The page process is killed: the window says
"This page crashed", the bar still names the site and says so too, and the crash notice's Reload
is reached by keyboard; F6 from the bar and closing the find bar give the keyboard back to that
Reload, not to the page under it; Enter on it brings B back. Back then gives A, and Forward B and
then C, as before the crash. From A, a click to a site that is not there yet (an address with a fragment) gives a failure
page with Go Back; once the site is up, Tab past Go Back and Enter on its Reload load it, and
Back returns to A: the Reload added no entry.

Usage: test_failure_pages.py <tallowmere executable> <work folder>
"""

import functools
import http.server
import os
import signal
import subprocess
import threading

import webkit_session as ws
from webkit_session import check

ws.sys.path.insert(0, os.path.join(ws.HERE, "..", "titlebar"))
from title_bar_checks import bar_button, click, has_label, showing_label  # noqa: E402

SITE = os.path.join(ws.HERE, "fixtures", "history")
TITLE_BAR = 40
LINK_HEIGHT = 100
LATER_PORT = 8090
UNREACHABLE = ("This site cannot be reached", "This page could not be loaded")


def click_link(index):
    """A real pointer click in the middle of the page's index-th link."""
    y = TITLE_BAR + index * LINK_HEIGHT + 45
    subprocess.run(["xdotool", "mousemove", "0", "0", "mousemove", "--sync", "300", str(y),
                    "click", "1"], check=True)


def focus(window):
    """Gives the window the keyboard, as there is no window manager to do so, with the pointer
    over the page: over the bar, a window of another process inside this one, the keys would
    go to the bar."""
    subprocess.run(["xdotool", "windowfocus", "--sync", str(window.id)], check=True)
    subprocess.run(["xdotool", "mousemove", "300", str(TITLE_BAR + 300)], check=True)


def key(name):
    subprocess.run(["xdotool", "key", name], check=True)


def loads_of(work, path):
    return sum(uri == path for _, _, uri, _ in ws.access_log(work))


def focused_page_reload(accessible):
    """The Reload push button over the page (not the bar's) that has the keyboard focus."""
    import pyatspi
    try:
        return next((button for button in ws.gui_harness.push_buttons(accessible, "Reload")
                     if button.queryComponent().getExtents(pyatspi.DESKTOP_COORDS).y >= TITLE_BAR
                     and button.getState().contains(pyatspi.STATE_FOCUSED)), None)
    except Exception:
        return None


def shows(bar, title):
    return ws.gui_harness.wait_for(lambda: has_label(bar, title))


def go(bar, button, title):
    click(os.environ, bar_button(bar, button))
    check(shows(bar, title), f"{button} did not give {title}")


def crash_and_reload(work, accessible, bar, window):
    """Kills the page process on B, reloads from the crash notice by keyboard."""
    for pid in ws.web_processes():
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass
    check(shows(bar, "This page crashed"), "the bar does not say that the page crashed")
    check(has_label(bar, ws.LANDING.shown_host), "the bar no longer names the site of the crashed page")
    # The page had the keys; the notice over it takes them, and Tab stays within reach.
    focus(window)
    for _ in range(4):
        if ws.gui_harness.wait_for(lambda: focused_page_reload(accessible), timeout=2):
            break
        key("Tab")
    check(focused_page_reload(accessible) is not None,
          "the crash notice's Reload cannot be reached by keyboard")
    # What hands the keyboard back to the page gives it to the notice's Reload instead: the
    # page under the notice takes none.
    for away, back, what in (("F6", "F6", "F6 from the bar"),
                             ("ctrl+f", "Escape", "closing the find bar")):
        key(away)
        check(ws.gui_harness.wait_for(lambda: focused_page_reload(accessible) is None, timeout=5),
              f"{away} left the keyboard on the crash notice's Reload")
        key(back)
        check(ws.gui_harness.wait_for(lambda: focused_page_reload(accessible), timeout=5),
              f"{what} did not give the keyboard to the crash notice's Reload")
    loads = loads_of(work, "/b.html")
    key("Return")
    check(ws.gui_harness.wait_for(lambda: loads_of(work, "/b.html") == loads + 1, timeout=20),
          "Enter on the crash notice's Reload did not load the page again")
    check(shows(bar, "Page B"), "page B is not back after its Reload")
    check(not showing_label(accessible, "This page crashed"), "the crash notice stays after Reload")


def failure_page_reload(work, bar, window):
    click_link(1)
    check(ws.gui_harness.wait_for(lambda: any(has_label(bar, t) for t in UNREACHABLE)),
          "no failure page for a site that is not there")
    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", LATER_PORT),
        functools.partial(http.server.SimpleHTTPRequestHandler, directory=SITE))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        focus(window)
        # Past its Go Back, there being a page to go back to.
        key("Tab")
        key("Tab")
        key("Return")
        check(shows(bar, "Later"), "Tab and Enter on the failure page's Reload did not load it")
        go(bar, "Back", "Page A")
    finally:
        server.shutdown()


def follow(work, accessible, window):
    back = bar_button(accessible, "Back")
    if not check(back is not None, "no title bar"):
        return
    bar = back.parent
    check(shows(bar, "Page A"), "the landing page did not load")
    click_link(0)
    check(shows(bar, "Page B"), "the click did not give page B")
    click_link(0)
    check(shows(bar, "Page C"), "the click did not give page C")
    go(bar, "Back", "Page B")

    crash_and_reload(work, accessible, bar, window)
    go(bar, "Back", "Page A")
    go(bar, "Forward", "Page B")
    go(bar, "Forward", "Page C")
    go(bar, "Back", "Page B")
    go(bar, "Back", "Page A")

    failure_page_reload(work, bar, window)


def inside(exe, work):
    from Xlib import display
    ws.gui_harness.reexec_under_session_bus()
    connection = display.Display()
    app = ws.App(exe, work, "tallowmere")
    try:
        accessible, window = app.open_web_view(connection)
        if window:
            follow(work, accessible, window)
    finally:
        app.quit(connection)
    ws.finish()


if __name__ == "__main__":
    ws.main(__file__, SITE, inside)
