#!/usr/bin/python3
"""What a page may do in the web-view window of the real program.

Denied without asking: geolocation and notifications. Refused: a window opened by a script, a
download started by a script (no dialog, nothing written), a local file or an unknown scheme
even when clicked; a form posted to a new window (it would lose its method and data). A clicked file to download (one the window cannot show, or an attachment
reached through a redirect) opens the desktop's save dialog in the program itself: Cancel
writes nothing anywhere under the home folder and says nothing, Save writes the served bytes to
exactly the chosen path and says "Saved <name>" above the page, without taking the keys from it;
the notice's "Open Folder" hands the file's folder to the desktop, the next saved download takes
its place, and its close button hides it. A click on a link with target="_blank" opens in the
same window, and back returns. No request reaches a site whose certificate is not trusted.

Usage: test_page_policies.py <tallowmere executable> <work folder>
"""

import os
import pathlib
import subprocess
import time

import webkit_session as ws
from webkit_session import check

ws.sys.path.insert(0, os.path.join(ws.HERE, "..", "titlebar"))
from title_bar_checks import bar_button, click, has_label, wait_enabled  # noqa: E402

SITE = os.path.join(ws.HERE, "fixtures", "policies")
TITLE_BAR = 40
LINK_HEIGHT = 100


def reports(work):
    return [uri.split("?", 1)[1] for _, _, uri, _ in ws.access_log(work)
            if uri.startswith("/report.png?")]


def requested(work, path):
    return any(uri.split("?", 1)[0] == path for _, _, uri, _ in ws.access_log(work))


def files_under(folder):
    found = set()
    for root, _, names in os.walk(folder):
        found.update(os.path.join(root, name) for name in names)
    return found


def save_dialogs(accessible):
    """The program's open save dialogs, as AT-SPI sees them."""
    import pyatspi
    try:
        return pyatspi.utils.findAllDescendants(
            accessible, lambda node: node.getRoleName() in ("dialog", "file chooser")
            and node.name == "Save File" and node.getState().contains(pyatspi.STATE_SHOWING))
    except Exception:
        return []


def name_field(dialog):
    """The dialog's editable name field."""
    import pyatspi
    fields = pyatspi.utils.findAllDescendants(
        dialog, lambda node: node.getRoleName() == "text"
        and node.getState().contains(pyatspi.STATE_EDITABLE)
        and node.getState().contains(pyatspi.STATE_SHOWING))
    return fields[0] if fields else None


def text_of(field):
    text = field.queryText()
    return text.getText(0, text.characterCount)


def press_in(dialog, name):
    buttons = ws.gui_harness.push_buttons(dialog, name)
    check(bool(buttons), f"the save dialog has no '{name}' button")
    if buttons:
        buttons[0].queryAction().doAction(0)


def showing(accessible, role, predicate=lambda name: True):
    """The nodes of that role under accessible that show and whose name passes predicate."""
    import pyatspi
    try:
        return pyatspi.utils.findAllDescendants(
            accessible, lambda node: node.getRoleName() == role and predicate(node.name)
            and node.getState().contains(pyatspi.STATE_SHOWING))
    except Exception:
        return []


def saved_notices(accessible):
    return [label.name for label in showing(accessible, "label", lambda name:
                                            name.startswith("Saved "))]


def page_top(accessible):
    """Where the page begins: under the band, and under a notice that shows above it."""
    import pyatspi
    bottoms = [TITLE_BAR]
    for bar in showing(accessible, "info bar"):
        extents = bar.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        bottoms.append(extents.y + extents.height)
    return max(bottoms)


def folder_handler(work):
    """Makes a program the desktop's handler of folders, which records the addresses it gets;
    returns the record's path."""
    record = os.path.join(work, "shown-folders")
    handler = os.path.join(work, "show-folder.py")
    with open(handler, "w") as script:
        script.write(f"import sys\nwith open({record!r}, 'a') as record:\n"
                     "    record.write(sys.argv[1] + '\\n')\n")
    ws.default_folder_handler("test-folders", f'/usr/bin/python3 "{handler}"')
    return record


def press_in_notice(accessible, name):
    buttons = [button for bar in showing(accessible, "info bar")
               for button in ws.gui_harness.push_buttons(bar, name)]
    if check(bool(buttons), f"no notice with a '{name}' button shows"):
        buttons[0].queryAction().doAction(0)


def read_lines(path):
    try:
        with open(path) as lines:
            return lines.read().splitlines()
    except OSError:
        return []


def click_link(index, accessible):
    """A real pointer click in the middle of the page's index-th link."""
    y = page_top(accessible) + index * LINK_HEIGHT + 45
    subprocess.run(["xdotool", "mousemove", "0", "0", "mousemove", "--sync", "300", str(y),
                    "click", "1"], check=True)


def inside(exe, work):
    import pyatspi
    from Xlib import display
    ws.gui_harness.reexec_under_session_bus()
    connection = display.Display()
    home = os.path.join(work, "home")
    downloads = os.path.join(home, "Downloads")
    os.makedirs(downloads)
    with open(os.path.join(home, ".config", "user-dirs.dirs"), "a") as dirs:
        dirs.write('XDG_DOWNLOAD_DIR="$HOME/Downloads"\n')
    shown_folders = folder_handler(work)
    app = ws.App(exe, work, "tallowmere")
    app.press("Open WebView")

    check(ws.gui_harness.wait_for(lambda: len(reports(work)) >= 2),
          "the page reported no permission answers")
    check(sorted(reports(work))[:2] == ["geolocation=denied-1", "notification=denied"],
          f"permission answers: {reports(work)}")
    check(not requested(work, "/popup.html"), "a script opened a window")
    # The window hears of a request a little after the server does.
    check(app.wait_for_lines(lambda lines: sum("/report.png?" in l for l in lines) >= 2),
          "the window did not log the page's reports")

    accessible = ws.gui_harness.accessible_app_of(app.process.pid)
    # What pages start on their own is refused before anything asks the user.
    check(app.wait_for_lines(lambda lines: any(
        "Not saved" in l and "/script-download.bin" in l for l in lines)),
        "a download started by a script's click on a link was not refused")
    check(app.wait_for_lines(lambda lines: any(
        "Not saved" in l and "/file.bin?from-timer" in l for l in lines)),
        "a file a timer navigated to was not refused")
    check(not save_dialogs(accessible), "a page's own download opened the save dialog")

    # The engine keeps its data in Documents; the toolkit and the desktop's services keep caches,
    # settings, the runtime folder and the list of recently used files, whatever the page does.
    kept_by_desktop = [os.path.join(home, part) + os.sep
                       for part in ("Documents", ".cache", ".config/dconf", "runtime")]
    kept_by_desktop.append(os.path.join(home, ".local", "share", "recently-used.xbel"))

    def not_ours(path):
        return not any(path.startswith(kept) for kept in kept_by_desktop)

    written_before = {path for path in files_under(home) if not_ours(path)}

    for index, what in ((1, "a local file"), (2, "a custom scheme")):
        loads = sum(line.startswith("url: ") for line in app.lines())
        click_link(index, accessible)
        time.sleep(1.5)
        lines = app.lines()
        check(sum(line.startswith("url: ") for line in lines) == loads,
              f"a click on {what} loaded something: {lines[-3:]}")

    loads = sum(line.startswith("url: ") for line in app.lines())
    click_link(7, accessible)
    check(app.wait_for_lines(lambda lines: any(
        "Not opened" in l and "/posted.html" in l for l in lines), timeout=10),
        "a form posted to a new window was not refused with a line")
    time.sleep(1)
    check(not requested(work, "/posted.html"), "a form posted to a new window reached the server")
    check(sum(line.startswith("url: ") for line in app.lines()) == loads,
          "a form posted to a new window loaded something")

    def written_since():
        return {path for path in files_under(home) if not_ours(path)} - written_before

    def open_dialog(index, proposed):
        click_link(index, accessible)
        dialogs = ws.gui_harness.wait_for(lambda: save_dialogs(accessible))
        if not check(dialogs, f"no save dialog in the program after a click on link {index}"):
            return None
        field = ws.gui_harness.wait_for(lambda: name_field(dialogs[0]))
        check(field is not None and text_of(field) == proposed,
              f"the dialog proposes {text_of(field) if field else None!r}, not {proposed!r}")
        return dialogs[0], field

    for index, proposed in ((3, "file.bin"), (6, "notes.txt"), (4, "saved.html")):
        opened = open_dialog(index, proposed)
        if opened:
            press_in(opened[0], "Cancel")
            check(ws.gui_harness.wait_for(lambda: not save_dialogs(accessible)),
                  "the save dialog stayed after Cancel")
        time.sleep(1)
        check(not written_since(), f"a cancelled download wrote {sorted(written_since())}")
        check(not saved_notices(accessible),
              f"a cancelled download says {saved_notices(accessible)}")

    def save(index, proposed, typed, path):
        """Saves the file behind the link, typing a path or taking what the dialog proposes."""
        opened = open_dialog(index, proposed)
        if not opened:
            return
        if typed:
            opened[1].queryEditableText().setTextContents(typed)
        press_in(opened[0], "Save")
        with open(os.path.join(SITE, proposed), "rb") as served:
            expected = served.read()

        def saved():
            try:
                with open(path, "rb") as written:
                    return written.read() == expected
            except OSError:
                return False
        check(ws.gui_harness.wait_for(saved), f"{path} does not hold the served bytes")

    chosen = os.path.join(home, "chosen")
    os.makedirs(chosen)
    save(3, "file.bin", os.path.join(chosen, "kept.bin"), os.path.join(chosen, "kept.bin"))
    check(ws.gui_harness.wait_for(lambda: saved_notices(accessible) == ["Saved kept.bin"]),
          f"the window says {saved_notices(accessible)} once kept.bin is saved")
    focused = [button.name for bar in showing(accessible, "info bar")
               for button in showing(bar, "push button")
               if button.getState().contains(pyatspi.STATE_FOCUSED)]
    check(not focused, f"the notice took the keys from the page: {focused} has them")
    press_in_notice(accessible, "Open Folder")
    check(ws.gui_harness.wait_for(lambda: read_lines(shown_folders)),
          "Open Folder showed no folder")
    # The desktop's launcher may turn a local address into its path.
    check(read_lines(shown_folders) in ([chosen], [pathlib.Path(chosen).as_uri()]),
          f"Open Folder showed {read_lines(shown_folders)}, not {chosen}")
    # Proposed: the Downloads folder, and the name the attachment gives.
    save(6, "notes.txt", None, os.path.join(downloads, "notes.txt"))
    check(ws.gui_harness.wait_for(lambda: saved_notices(accessible) == ["Saved notes.txt"]),
          f"the window says {saved_notices(accessible)} once notes.txt is saved")
    press_in_notice(accessible, "Close")
    check(ws.gui_harness.wait_for(lambda: not showing(accessible, "info bar")),
          "the saved download's notice stayed after its close button")
    time.sleep(1)
    expected_files = {os.path.join(chosen, "kept.bin"), os.path.join(downloads, "notes.txt")}
    check(written_since() == expected_files, f"the downloads wrote {sorted(written_since())}")

    click_link(0, accessible)
    check(app.wait_for_lines(lambda lines: any(l.endswith("/second.html") for l in lines)),
          "a click on a target=_blank link did not open in the window")
    windows = [w for w in ws.gui_harness.mapped_windows_of(connection, app.process.pid)
               if w.get_wm_name() == "WebView"]
    check(len(windows) == 1, f"{len(windows)} web-view windows after a target=_blank click")
    # The way back is kept: the bar's Back returns, and Forward then leads to the page again.
    check(wait_enabled(accessible, "Back", True), "Back is not enabled after the click")
    back = bar_button(accessible, "Back")
    if back is not None:
        click(os.environ, back)
    check(wait_enabled(accessible, "Forward", True), "back did not return to the landing page")
    check(ws.gui_harness.wait_for(lambda: has_label(accessible, "Policies")),
          "the landing page's title is not back in the bar")
    click_link(5, accessible)
    check(app.wait_for_lines(lambda lines: any("untrusted.example" in l for l in lines)),
          "the click on the site with the untrusted certificate was not followed")
    # Until the load has failed: past that, no request of it can come.
    ws.gui_harness.wait_for(lambda: has_label(accessible, "This connection is not secure"))
    check(not any(host == "untrusted.example" for host, *_ in ws.access_log(work)),
          "a request reached the site with the untrusted certificate")

    # A dialog open when its window closes goes with it, and its download writes nothing.
    back = bar_button(accessible, "Back")
    if back is not None:
        click(os.environ, back)
    check(ws.gui_harness.wait_for(lambda: has_label(accessible, "Policies")),
          "back did not return to the landing page from the untrusted site")
    if open_dialog(3, "file.bin"):
        for window in ws.gui_harness.mapped_windows_of(connection, app.process.pid):
            if window.get_wm_name() == "WebView":
                ws.gui_harness.close_window(connection, window)
        check(ws.gui_harness.wait_for(lambda: not save_dialogs(accessible)),
              "the save dialog stayed after its window closed")
        time.sleep(1)
        check(written_since() == expected_files,
              f"a download of a closed window wrote {sorted(written_since() - expected_files)}")
    app.quit(connection)
    ws.finish()


if __name__ == "__main__":
    ws.main(__file__, SITE, inside)
