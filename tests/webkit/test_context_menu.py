#!/usr/bin/python3
"""The page's right-click menu in the real program offers only what works there.

On a link to a file: no "... in New Window" item and no "Inspect Element"; "Download Linked File…"
is the user's own request, so it opens the save dialog, whose Cancel writes nothing and leaves
no refusal in the log. Started with TALLOWMERE_WEB_INSPECTOR=1, the menu offers the inspector.

Usage: test_context_menu.py <tallowmere executable> <work folder>
"""

import os
import subprocess
import time

import webkit_session as ws
from webkit_session import check
from test_page_policies import name_field, press_in, save_dialogs, text_of

SITE = os.path.join(ws.HERE, "fixtures", "context_menu")
TITLE_BAR = 40
REFUSAL = "no click of the user asked for it"


def menu_items(accessible):
    """The showing items of the program's popup menu, by accessible name."""
    import pyatspi
    try:
        items = pyatspi.utils.findAllDescendants(
            accessible, lambda node: node.getRoleName() == "menu item"
            and node.getState().contains(pyatspi.STATE_SHOWING))
    except Exception:
        return {}
    return {item.name: item for item in items}


def open_menu_on_link(app):
    """A real right-click on the link; the menu's items once they show."""
    check(app.wait_for_lines(lambda lines: any(l.endswith("/landing.html") for l in lines)),
          "the landing page did not load")
    accessible = ws.gui_harness.wait_for(
        lambda: ws.gui_harness.accessible_app_of(app.process.pid))

    def right_click():
        # Not --sync onto where the pointer already is: that would wait for ever.
        subprocess.run(["xdotool", "mousemove", "0", "0", "mousemove", "--sync", "300",
                        str(TITLE_BAR + 45), "click", "3"], check=True)
        return ws.gui_harness.wait_for(lambda: menu_items(accessible), timeout=5)
    # The page may still be laying out when the first click comes.
    items = ws.gui_harness.wait_for(right_click, timeout=30, interval=1)
    check(bool(items), "no menu showed on a right-click on the link")
    return accessible, items or {}


def inside(exe, work):
    from Xlib import display
    ws.gui_harness.reexec_under_session_bus()
    connection = display.Display()
    home = os.path.join(work, "home")
    downloads = os.path.join(home, "Downloads")
    os.makedirs(downloads)
    with open(os.path.join(home, ".config", "user-dirs.dirs"), "a") as dirs:
        dirs.write('XDG_DOWNLOAD_DIR="$HOME/Downloads"\n')
    environment = {key: value for key, value in os.environ.items()
                   if key != "TALLOWMERE_WEB_INSPECTOR"}

    app = ws.App(exe, work, "tallowmere", env=environment)
    app.press("Open WebView")
    accessible, items = open_menu_on_link(app)
    names = sorted(items)
    check(not [name for name in names if "New Window" in name],
          f"the menu offers a new window: {names}")
    check("Inspect Element" not in names, f"the menu offers the inspector by default: {names}")
    check("Open Link" in names, f"the menu has no 'Open Link': {names}")
    download = items.get("Download Linked File…")
    if check(download is not None, f"the menu has no 'Download Linked File…': {names}"):
        download.queryAction().doAction(0)
        dialogs = ws.gui_harness.wait_for(lambda: save_dialogs(accessible))
        if check(dialogs, "'Download Linked File…' opened no save dialog"):
            field = ws.gui_harness.wait_for(lambda: name_field(dialogs[0]))
            check(field is not None and text_of(field) == "report.bin",
                  f"the dialog proposes {text_of(field) if field else None!r}")
            press_in(dialogs[0], "Cancel")
            check(ws.gui_harness.wait_for(lambda: not save_dialogs(accessible)),
                  "the save dialog stayed after Cancel")
    # The cancelled download has had time to write, had it been let through.
    time.sleep(1)
    written = [os.path.join(root, name) for root, _, names in os.walk(home) for name in names
               if name.startswith("report")]
    check(not os.listdir(downloads) and not written,
          f"a cancelled download wrote {os.listdir(downloads) + written}")
    check(not [line for line in app.lines() if REFUSAL in line],
          "the download the user chose was refused as the page's own")
    app.quit(connection)

    inspecting = ws.App(exe, work, "tallowmere-inspector",
                        env=dict(environment, TALLOWMERE_WEB_INSPECTOR="1"))
    inspecting.press("Open WebView")
    _, items = open_menu_on_link(inspecting)
    check("Inspect Element" in items,
          f"TALLOWMERE_WEB_INSPECTOR=1 does not offer the inspector: {sorted(items)}")
    subprocess.run(["xdotool", "key", "Escape"], check=True)
    inspecting.quit(connection)
    ws.finish()


if __name__ == "__main__":
    ws.main(__file__, SITE, inside)
