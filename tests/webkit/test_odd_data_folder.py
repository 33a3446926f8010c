#!/usr/bin/python3
"""A web data folder path that is a symbolic link or a file.

Opening still shows the page and says on standard error that web data cannot be kept there;
a zoom is not remembered, and says so, writing nothing through the link or over the file;
"Clear all" follows nothing, deletes nothing, and fails with an error naming the path, so
"Clear complete" is not logged.

Usage: test_odd_data_folder.py <tallowmere executable> <work folder>
"""

import os
import subprocess

import webkit_session as ws
from webkit_session import check

SITE = os.path.join(ws.HERE, "fixtures", "persist")
FOLDER_NAME = "Tallowmere WebView Data"


def zoom(app, connection):
    """Ctrl+plus in the window, given the keyboard first (there is no window manager)."""
    windows = ws.gui_harness.wait_for(lambda: app.web_view_windows(connection))
    check(windows, "no WebView window")
    if windows:
        geometry = windows[0].get_geometry()
        subprocess.run(["xdotool", "mousemove", "--sync", str(geometry.x + geometry.width // 2),
                        str(geometry.y + geometry.height // 2), "click", "1"], check=True)
        subprocess.run(["xdotool", "windowfocus", "--sync", str(windows[0].id)], check=True)
        subprocess.run(["xdotool", "key", "ctrl+plus"], check=True)


def run_case(exe, work, connection, name, make):
    documents = os.path.join(work, "home", "Documents")
    path = os.path.join(documents, FOLDER_NAME)
    outside = os.path.join(work, name + "-outside")
    os.makedirs(outside)
    with open(os.path.join(outside, "keep.txt"), "w") as keep:
        keep.write("mine")
    make(path, outside)

    app = ws.App(exe, work, name)
    app.press("Open WebView")
    check(app.wait_for_lines(lambda lines: any("cannot be kept" in line for line in lines)),
          f"{name}: opening did not warn")
    check(app.wait_for_lines(lambda lines: any(l.startswith("url: ") for l in lines)),
          f"{name}: the page did not load")
    zoom(app, connection)
    check(app.wait_for_lines(lambda lines: any("zoom was not remembered" in line and path in line
                                               for line in lines)),
          f"{name}: a zoom did not say it could not be remembered")
    app.press("Clear all")
    check(app.wait_for_lines(lambda lines: any(path in line and "Unhandled" in line
                                               for line in lines)),
          f"{name}: no error naming the path")
    lines = app.lines()
    check("Clear complete" not in lines, f"{name}: 'Clear complete' was logged")
    check(not any(line.startswith("delete cache failed") for line in lines),
          f"{name}: a deletion was attempted")
    check(os.path.lexists(path), f"{name}: the path itself was removed")
    check(sorted(os.listdir(outside)) == ["keep.txt"], f"{name}: outside became "
          f"{sorted(os.listdir(outside))}")
    if not os.path.islink(path):
        with open(path) as file:
            check(file.read() == "not a folder", f"{name}: the file was written over")
    app.quit(connection)
    os.remove(path)


def inside(exe, work):
    from Xlib import display
    ws.gui_harness.reexec_under_session_bus()
    connection = display.Display()
    run_case(exe, work, connection, "link", lambda path, outside: os.symlink(outside, path))

    def make_file(path, outside):
        with open(path, "w") as file:
            file.write("not a folder")
    run_case(exe, work, connection, "file", make_file)
    ws.finish()


if __name__ == "__main__":
    ws.main(__file__, SITE, inside)
