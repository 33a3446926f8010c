#!/usr/bin/python3
"""What a page may do in the web-view window of the real program.

Denied without asking: geolocation and notifications. Refused: a window opened by a script, a
download started by a script, a local file or an unknown scheme even when clicked, a file to
download even when clicked (nothing is written anywhere under the home folder). A click on a
link with target="_blank" opens in the same window, and back returns. No request reaches a
site whose certificate is not trusted.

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

    click_link(3)
    check(ws.gui_harness.wait_for(lambda: requested(work, "/evil.bin")),
          "the click on the file to download was not followed")
    click_link(4)
    time.sleep(2)
    written = {path for path in files_under(home) if not_ours(path)} - written_before
    check(not any(name in path for path in written
                  for name in ("evil.bin", "saved.html", "script-download")),
          f"a download was written: {sorted(written)}")

    click_link(0)
    check(app.wait_for_lines(lambda lines: any(l.endswith("/second.html") for l in lines)),
          "a click on a target=_blank link did not open in the window")
    windows = [w for w in ws.gui_harness.mapped_windows_of(connection, app.process.pid)
               if w.get_wm_name() == "WebView"]
    check(len(windows) == 1, f"{len(windows)} web-view windows after a target=_blank click")
    # The way back is kept: the bar's Back returns, and Forward then leads to the page again.
    accessible = ws.gui_harness.accessible_app_of(app.process.pid)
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
