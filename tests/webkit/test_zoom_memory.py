#!/usr/bin/python3
"""The zoom the user chose, kept and applied in time, in the real program.

From a fresh home with no web data folder: Ctrl+plus twice on a page that stores nothing makes
the folder, for the user alone, with the level in it; after the program restarts, the page
comes back zoomed. From the zoomed site, a navigation to another site lays the new page out
at that site's own level from its first events (DOMContentLoaded, load). Back returns to the
zoomed site at its level, and a frame of the other site leaves it there. "Clear all" right after a zoom, with the window open, forgets it.

Usage: test_zoom_memory.py <tallowmere executable> <work folder>
"""

import os
import shutil
import stat
import subprocess
import time

import webkit_session as ws
from webkit_session import check

SITE = os.path.join(ws.HERE, "fixtures", "zoom")
SECOND_HOST = "second.test"
FOLDER_NAME = "Tallowmere WebView Data"


def reports(work, page):
    """(event, width) of each report of the page, in order."""
    found = []
    for _, _, uri, _ in ws.access_log(work):
        if uri.startswith(f"/report.png?page={page}&"):
            fields = dict(pair.split("=", 1) for pair in uri.split("?", 1)[1].split("&"))
            found.append((fields["at"], int(fields["width"])))
    return found


def key(*names):
    subprocess.run(["xdotool", "key", "--delay", "100", *names], check=True)


def open_window(app, connection, work):
    """Opens the window and gives it the keyboard (there is no window manager to do so);
    returns the width of the landing page's first report."""
    before = len(reports(work, "landing"))
    app.press("Open WebView")
    check(ws.gui_harness.wait_for(lambda: len(reports(work, "landing")) > before, timeout=20),
          "the page reported no width")
    windows = ws.gui_harness.wait_for(lambda: app.web_view_windows(connection))
    check(windows, "no WebView window")
    if windows:
        ws.give_keyboard(app, windows[0])
    found = reports(work, "landing")
    return found[before][1] if len(found) > before else None


def close_with_ctrl_w(app, closes):
    key("ctrl+w")
    check(app.wait_for_lines(lambda lines: lines.count("on close") >= closes, timeout=10),
          "Ctrl+W did not close the window")


def inside(exe, work):
    from Xlib import display
    ws.gui_harness.reexec_under_session_bus()
    connection = display.Display()
    # The engine's folders follow the umask: one that shows what a folder's own mode leaves out.
    os.umask(0o002)
    folder = os.path.join(ws.gui_harness.documents_folder(work), FOLDER_NAME)
    check(not os.path.lexists(folder), "the data folder is there before the first start")

    app = ws.App(exe, work, "first")
    plain = open_window(app, connection, work)
    # The engine makes the folder as the window opens; where it is not there when the user
    # zooms, the zoom makes it.
    check(ws.gui_harness.wait_for(lambda: os.path.isdir(folder)), "the engine made no folder")
    engine_mode = stat.S_IMODE(os.lstat(folder).st_mode) if os.path.isdir(folder) else None
    shutil.rmtree(folder, ignore_errors=True)
    key("ctrl+plus", "ctrl+plus")
    check(ws.gui_harness.wait_for(
        lambda: len({w for _, w in reports(work, "landing")} - {plain}) >= 2),
        f"two Ctrl+plus did not make the page narrower twice: {reports(work, 'landing')}")
    zoomed = reports(work, "landing")[-1][1]

    # To another site, from the zoomed one: laid out at its own level from the start.
    key("n")
    check(ws.gui_harness.wait_for(
        lambda: [at for at, _ in reports(work, "other")][:2] == ["DOMContentLoaded", "load"]),
        f"the other site did not report its first events: {reports(work, 'other')}")
    time.sleep(1)
    check(all(width == plain for _, width in reports(work, "other")),
          f"the other site was laid out at another level than {plain}: {reports(work, 'other')}")
    check(any(host.startswith(SECOND_HOST) for host, _, uri, _ in ws.access_log(work)
              if uri.startswith("/report.png?page=other&")),
          "the other page was not served from the other host")
    shown = len(reports(work, "landing"))
    key("alt+Left")
    check(ws.gui_harness.wait_for(lambda: len(reports(work, "landing")) > shown),
          "Back did not show the zoomed site again")
    time.sleep(1)
    check(all(width == zoomed for _, width in reports(work, "landing")[shown:]),
          f"Back showed the site at another level than {zoomed}: {reports(work, 'landing')}")

    close_with_ctrl_w(app, 1)
    app.quit(connection)
    check(os.path.isdir(folder) and not os.path.islink(folder),
          "closing left no data folder for the zoom")
    if os.path.isdir(folder):
        mode = stat.S_IMODE(os.lstat(folder).st_mode)
        check(mode == engine_mode, f"the data folder has mode {mode:o}, not the engine's "
                                   f"{engine_mode:o}")

    # A fresh start: the page comes back as the user left it.
    app = ws.App(exe, work, "second")
    first = open_window(app, connection, work)
    check(ws.gui_harness.wait_for(lambda: reports(work, "landing")[-1][1] == zoomed),
          f"the zoom was not back after the restart: {reports(work, 'landing')}")
    check(first == zoomed, f"the page was laid out at {first} before the zoomed {zoomed}")

    # A frame of the other site, loading with the page, keeps the page at its own level.
    shown = len(reports(work, "landing"))
    key("f")
    check(ws.gui_harness.wait_for(lambda: ("framed", zoomed) in reports(work, "landing")[shown:]),
          f"the frame did not load on the zoomed page: {reports(work, 'landing')}")
    time.sleep(1)
    check(all(width == zoomed for _, width in reports(work, "landing")[shown:]),
          f"a frame of another site changed the page's level: {reports(work, 'landing')}")

    # Clear all while the window is open, right after a zoom that is not written yet: neither
    # the pending write nor the window's close brings a level back.
    shown = len(reports(work, "landing"))
    clear = app.button("Clear all")
    check(clear is not None, "no 'Clear all' button")
    key("ctrl+plus")
    if clear is not None:
        clear.queryAction().doAction(0)
    check(app.wait_for_lines(lambda lines: "Clear complete" in lines), "no 'Clear complete'")
    check(len(reports(work, "landing")) > shown, "Ctrl+plus did not zoom before the clear")
    close_with_ctrl_w(app, 1)
    time.sleep(1)
    check(not os.path.exists(os.path.join(folder, "zoom-levels")),
          "a zoom level was written after Clear all")
    check(open_window(app, connection, work) == plain, "the page opened zoomed after the clear")
    close_with_ctrl_w(app, 2)
    app.quit(connection)
    ws.finish()


if __name__ == "__main__":
    ws.main(__file__, SITE, inside, hosts=(SECOND_HOST,))
