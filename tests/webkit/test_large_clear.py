#!/usr/bin/python3
""""Clear all" on data folders that are large, deep, hold a mount, or sit under a relative home.

- 200 000 files, after a window has used the folder and closed: the main window keeps answering
  accessibility queries throughout, and the folder goes in one attempt (no retry line), since
  nothing of the engine writes into it any more.
- 5 000 levels deep, with the program's soft limit of open files at 1 024: removed.
- A tmpfs mounted inside: left alone with its files, and the failure names its mount point.
- A relative HOME: the clear fails with a clear error and deletes nothing.

Usage: test_large_clear.py <tallowmere executable> <work folder>
"""

import os
import resource
import statistics
import subprocess
import threading
import time

import webkit_session as ws
from webkit_session import check

SITE = os.path.join(ws.HERE, "fixtures", "persist")
FOLDER_NAME = "Tallowmere WebView Data"
# A frozen window answers in seconds (1.5 s with the removal on the UI thread); a live one in
# a few milliseconds, and in over 0.1 s now and then on a loaded machine (seen: 0.13 s).
SLOWEST_ANSWER = 0.5


def data_folder(work):
    return os.path.join(work, "home", "Documents", FOLDER_NAME)


def fill_wide(folder, files=200_000, per_folder=1_000):
    for index in range(files):
        sub = os.path.join(folder, f"d{index // per_folder}")
        if index % per_folder == 0:
            os.makedirs(sub)
        with open(os.path.join(sub, f"f{index}"), "w"):
            pass


def fill_deep(folder, depth=5_000):
    os.makedirs(folder)
    fd = os.open(folder, os.O_RDONLY | os.O_DIRECTORY)
    for level in range(depth):
        os.mkdir("d", dir_fd=fd)
        inner = os.open("d", os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
        os.close(fd)
        fd = inner
        if level % 1000 == 0:
            with open(os.open("f", os.O_WRONLY | os.O_CREAT, dir_fd=fd), "w"):
                pass
    os.close(fd)


def clear_lines(lines):
    return [line for line in lines if line == "Clear complete" or "retring" in line
            or "Unhandled" in line]


def open_and_close_window(app, connection):
    app.press("Open WebView")
    check(app.wait_for_lines(lambda lines: any(l.startswith("url: ") for l in lines)),
          "the page did not load")
    windows = ws.gui_harness.wait_for(
        lambda: [w for w in ws.gui_harness.mapped_windows_of(connection, app.process.pid)
                 if w.get_wm_name() == "WebView"])
    for window in windows or []:
        ws.gui_harness.close_window(connection, window)
    check(app.wait_for_lines(lambda lines: "on close" in lines), "no 'on close'")


def wide(exe, work, connection):
    folder = data_folder(work)
    app = ws.App(exe, work, "wide")
    open_and_close_window(app, connection)
    check(os.path.isdir(folder), "the window did not fill the data folder")
    fill_wide(os.path.join(folder, "many"))
    button = app.button("Clear all")
    check(button is not None, "no 'Clear all' button")
    answers = []
    # Extents are never cached on our side: each query is a round trip to the program.
    component = button.queryComponent()
    app.press("Clear all")
    while not clear_lines(app.lines()):
        started = time.monotonic()
        component.getExtents(0)
        answers.append(time.monotonic() - started)
        time.sleep(0.01)
    print(f"{len(answers)} queries during the clear: median "
          f"{statistics.median(answers) * 1000:.1f} ms, slowest {max(answers) * 1000:.1f} ms",
          flush=True)
    check(max(answers) < SLOWEST_ANSWER, f"the window froze for {max(answers):.2f} s")
    check(clear_lines(app.lines()) == ["Clear complete"], repr(clear_lines(app.lines())))
    check(not os.path.exists(folder), "the folder survived")
    return app


def deep(exe, work, connection):
    folder = data_folder(work)
    fill_deep(folder)

    def limit_files():
        resource.setrlimit(resource.RLIMIT_NOFILE,
                           (1024, resource.getrlimit(resource.RLIMIT_NOFILE)[1]))

    app = ws.App(exe, work, "deep", preexec_fn=limit_files)
    app.press("Clear all")
    check(app.wait_for_lines(clear_lines, timeout=60), "the deep clear never ended")
    check(clear_lines(app.lines()) == ["Clear complete"], repr(clear_lines(app.lines())))
    check(not os.path.exists(folder), "the deep folder survived")
    return app


def mounted(exe, work, connection):
    folder = data_folder(work)
    mount_point = os.path.join(folder, "inner", "mnt")
    os.makedirs(mount_point)
    with open(os.path.join(folder, "inner", "cookies"), "w"):
        pass
    subprocess.run(["mount", "-t", "tmpfs", "tmpfs", mount_point], check=True)
    with open(os.path.join(mount_point, "theirs"), "w") as theirs:
        theirs.write("keep")
    app = ws.App(exe, work, "mounted")
    app.press("Clear all")
    check(app.wait_for_lines(lambda lines: any("Unhandled" in line for line in lines),
                             timeout=30), "the clear did not fail")
    lines = clear_lines(app.lines())
    check("Clear complete" not in lines, "'Clear complete' with a mount left inside")
    check(all(mount_point in line for line in lines), "the failure does not name the mount: "
          + repr(lines))
    check(os.path.exists(os.path.join(mount_point, "theirs")), "the mounted file system was entered")
    check(not os.path.exists(os.path.join(folder, "inner", "cookies")), "our file was kept")
    subprocess.run(["umount", mount_point], check=True)
    return app


def relative_home(exe, work, connection):
    base = os.path.join(work, "relative")
    os.makedirs(os.path.join(base, "home", "Documents", FOLDER_NAME))
    kept = os.path.join(base, "home", "Documents", FOLDER_NAME, "kept")
    with open(kept, "w"):
        pass
    env = dict(os.environ, HOME="home")
    env.pop("XDG_CONFIG_HOME", None)
    os.makedirs(os.path.join(base, "home", ".config"))
    with open(os.path.join(base, "home", ".config", "user-dirs.dirs"), "w") as dirs:
        dirs.write('XDG_DOCUMENTS_DIR="$HOME/Documents"\n')
    app = ws.App(exe, work, "relative", cwd=base, env=env)
    app.press("Clear all")
    check(app.wait_for_lines(lambda lines: any("Unhandled" in line for line in lines)),
          "a relative home did not fail the clear")
    lines = clear_lines(app.lines())
    check(any("not an absolute path" in line for line in lines), repr(lines))
    check("Clear complete" not in lines, "'Clear complete' under a relative home")
    check(os.path.exists(kept), "something was deleted under a relative home")
    return app


def inside(exe, work):
    from Xlib import display
    ws.gui_harness.reexec_under_session_bus()
    connection = display.Display()
    for case in (wide, deep, mounted, relative_home):
        print("case:", case.__name__, flush=True)
        case(exe, work, connection).quit(connection)
    ws.finish()


if __name__ == "__main__":
    ws.main(__file__, SITE, inside)
