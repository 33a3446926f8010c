#!/usr/bin/python3
"""What a page may do in the web-view window of the real program.

Denied without asking: geolocation and notifications. Refused: a window opened by a script, a
download started by a script (no dialog, nothing written), a local file or an unknown scheme
even when clicked. A clicked file to download (one the window cannot show, or an attachment
reached through a redirect) opens the desktop's save dialog in the program itself: Cancel
writes nothing anywhere under the home folder, Save writes the served bytes to exactly the
chosen path. A click on a link with target="_blank" opens in the same window, and back
returns. No request reaches a site whose certificate is not trusted.

Usage: test_page_policies.py <tallowmere executable> <work folder>
"""

import os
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


def click_link(index):
    """A real pointer click in the middle of the page's index-th link."""
    y = TITLE_BAR + index * LINK_HEIGHT + 45
    subprocess.run(["xdotool", "mousemove", "0", "0", "mousemove", "--sync", "300", str(y),
                    "click", "1"], check=True)


def inside(exe, work):
    from Xlib import display
    ws.gui_harness.reexec_under_session_bus()
    connection = display.Display()
    home = os.path.join(work, "home")
    data = os.path.join(home, "Documents")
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

    def not_ours(path):
        return not path.startswith(data + os.sep)

    written_before = {path for path in files_under(home) if not_ours(path)}

    for index, what in ((1, "a local file"), (2, "a custom scheme")):
        loads = sum(line.startswith("url: ") for line in app.lines())
        click_link(index)
        time.sleep(1.5)
        lines = app.lines()
        check(sum(line.startswith("url: ") for line in lines) == loads,
              f"a click on {what} loaded something: {lines[-3:]}")

    accessible = ws.gui_harness.accessible_app_of(app.process.pid)
    # What pages start on their own is refused before anything asks the user.
    check(app.wait_for_lines(lambda lines: any(
        "Not saved" in l and "/script-download.bin" in l for l in lines)),
        "a download started by a script's click on a link was not refused")
    check(app.wait_for_lines(lambda lines: any(
        "Not saved" in l and "/file.bin?from-timer" in l for l in lines)),
        "a file a timer navigated to was not refused")
    check(not save_dialogs(accessible), "a page's own download opened the save dialog")

    def written_since():
        return {path for path in files_under(home) if not_ours(path)} - written_before

    def open_dialog(index, proposed):
        click_link(index)
        dialogs = ws.gui_harness.wait_for(lambda: save_dialogs(accessible))
        if not check(dialogs, f"no save dialog in the program after a click on link {index}"):
            return None
        field = ws.gui_harness.wait_for(lambda: name_field(dialogs[0]))
        check(field is not None and text_of(field) == proposed,
              f"the dialog proposes {text_of(field) if field else None!r}, not {proposed!r}")
        return dialogs[0], field

    for index, proposed in ((3, "file.bin"), (6, "notes.txt")):
        opened = open_dialog(index, proposed)
        if opened:
            press_in(opened[0], "Cancel")
            check(ws.gui_harness.wait_for(lambda: not save_dialogs(accessible)),
                  "the save dialog stayed after Cancel")
        time.sleep(1)
        check(not written_since(), f"a cancelled download wrote {sorted(written_since())}")

    chosen = os.path.join(home, "chosen")
    os.makedirs(chosen)
    target = os.path.join(chosen, "kept.bin")
    opened = open_dialog(3, "file.bin")
    if opened:
        opened[1].queryEditableText().setTextContents(target)
        press_in(opened[0], "Save")
        with open(os.path.join(SITE, "file.bin"), "rb") as served:
            expected = served.read()

        def saved():
            try:
                with open(target, "rb") as written:
                    return written.read() == expected
            except OSError:
                return False
        check(ws.gui_harness.wait_for(saved), "the saved file does not hold the served bytes")
        time.sleep(1)
        check(written_since() == {target}, f"the download wrote {sorted(written_since())}")

    click_link(0)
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
    click_link(5)
    check(app.wait_for_lines(lambda lines: any("untrusted.example" in l for l in lines)),
          "the click on the site with the untrusted certificate was not followed")
    time.sleep(2)
    check(not any(host == "untrusted.example" for host, *_ in ws.access_log(work)),
          "a request reached the site with the untrusted certificate")
    app.quit(connection)
    ws.finish()


if __name__ == "__main__":
    ws.main(__file__, SITE, inside)
