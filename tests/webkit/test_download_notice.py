#!/usr/bin/python3
"""The notice of a saved download in the real program's web-view window, read through AT-SPI.

- Left alone (the pointer elsewhere, the keys with the page), it leaves by itself, no sooner
  than the lifetime the README gives it and not much later.
- "Open Folder" with the desktop's file manager on the session bus (a stand-in that owns
  org.freedesktop.FileManager1) asks it to show the saved file, by the file's own URI.
- With no file manager on the bus and a folder handler that cannot start, "Open Folder" says on
  the notice that the folder could not be opened, and one line on standard error says why.
- When the page ends (its process killed), the notice goes with it, well before its time.

Usage: test_download_notice.py <tallowmere executable> <work folder>
"""

import os
import pathlib
import signal
import subprocess
import time

import webkit_session as ws
from webkit_session import check

ws.sys.path.insert(0, os.path.join(ws.HERE, "..", "titlebar"))
from title_bar_checks import has_label  # noqa: E402
from test_page_policies import (name_field, page_top, press_in, press_in_notice,  # noqa: E402
                                read_lines, save_dialogs, saved_notices, showing)

SITE = os.path.join(ws.HERE, "fixtures", "downloads")
FAKE_FILE_MANAGER = os.path.join(ws.HERE, "fake_file_manager.py")
# The notice's lifetime as the README gives it.
LIFETIME = 12


def broken_folder_handler(work):
    """The desktop's handler of folders is a program that is not there: opening a folder by its
    address fails, whatever the machine has installed."""
    ws.default_folder_handler("test-no-folders", os.path.join(work, "not-there"))


def inside(exe, work):
    from Xlib import display
    ws.gui_harness.reexec_under_session_bus()
    connection = display.Display()
    home = os.path.join(work, "home")
    chosen = os.path.join(home, "chosen")
    os.makedirs(chosen)
    broken_folder_handler(work)
    app = ws.App(exe, work, "tallowmere")
    app.press("Open WebView")
    accessible = ws.gui_harness.accessible_app_of(app.process.pid)
    check(ws.gui_harness.wait_for(lambda: has_label(accessible, "Downloads")),
          "the page did not load")

    def save(name):
        """Saves the link's file as `name` in the chosen folder, the pointer then away from the
        notice; the moment the notice showed, or None."""
        # Under the notice, where one shows.
        subprocess.run(["xdotool", "mousemove", "--sync", "300", str(page_top(accessible) + 45),
                        "click", "1", "mousemove", "--sync", "300", "500"], check=True)
        dialogs = ws.gui_harness.wait_for(lambda: save_dialogs(accessible))
        if not check(dialogs, f"no save dialog for {name}"):
            return None
        field = ws.gui_harness.wait_for(lambda: name_field(dialogs[0]))
        path = os.path.join(chosen, name)
        if field is not None:
            field.queryEditableText().setTextContents(path)
        press_in(dialogs[0], "Save")
        shown = ws.gui_harness.wait_for(lambda: saved_notices(accessible) == [f"Saved {name}"])
        check(shown, f"the window says {saved_notices(accessible)} once {name} is saved")
        return (time.monotonic(), path) if shown else None

    # Left alone, it leaves in its time.
    saved = save("alone.bin")
    if saved:
        time.sleep(LIFETIME - 4)
        check(saved_notices(accessible) == ["Saved alone.bin"], "the notice left too soon")
        check(ws.gui_harness.wait_for(lambda: not showing(accessible, "info bar"), timeout=20),
              "the notice did not leave by itself")
        lasted = time.monotonic() - saved[0]
        check(LIFETIME - 1 <= lasted <= LIFETIME + 8,
              f"the notice lasted {lasted:.1f} s, not about {LIFETIME} s")

    # The file manager shows the file itself.
    record = os.path.join(work, "file-manager-calls")
    manager = subprocess.Popen(["/usr/bin/python3", FAKE_FILE_MANAGER, record])
    try:
        check(ws.gui_harness.wait_for(lambda: os.path.exists(record + ".ready")),
              "the stand-in file manager did not get its name on the bus")
        saved = save("shown file.bin")
        if saved:
            press_in_notice(accessible, "Open Folder")
            expected = "ShowItems " + pathlib.Path(saved[1]).as_uri()
            check(ws.gui_harness.wait_for(lambda: read_lines(record)),
                  "Open Folder did not ask the file manager")
            check(read_lines(record) == [expected],
                  f"the file manager was asked {read_lines(record)}, not [{expected!r}]")
    finally:
        manager.terminate()
        manager.wait()

    # Neither a file manager nor a folder handler: the notice says so, and so does a line.
    saved = save("unshown.bin")
    if saved:
        press_in_notice(accessible, "Open Folder")
        said = "Saved unshown.bin. Its folder could not be opened."
        check(ws.gui_harness.wait_for(lambda: saved_notices(accessible) == [said]),
              f"the notice says {saved_notices(accessible)} after Open Folder failed")
        check(app.wait_for_lines(lambda lines: [line for line in lines if
                                                line.startswith("Could not open the folder ")
                                                and chosen in line]),
              "no line on standard error says the folder could not be opened")

    # The page ends: the notice goes with it.
    saved = save("ended.bin")
    if saved:
        for pid in ws.web_processes():
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        check(ws.gui_harness.wait_for(lambda: has_label(accessible, "This page crashed")),
              "the crash panel did not show")
        check(ws.gui_harness.wait_for(lambda: not showing(accessible, "info bar"), timeout=5),
              "the notice stayed over the ended page")
        check(time.monotonic() - saved[0] < LIFETIME - 2,
              "the notice went only in its own time")
    app.quit(connection)
    ws.finish()


if __name__ == "__main__":
    ws.main(__file__, SITE, inside)
