#!/usr/bin/python3
"""The find bar and the zoom level of the real program, used from the keyboard and read
through AT-SPI, on a page with "apple" eight times.

Ctrl+F and "apple" say "1 of 8"; Enter and Shift+Enter step on and back, round from the last
to the first and back, as Ctrl+G and Ctrl+Shift+G and the bar's next and previous buttons do;
a text not on the page says "No matches". Neither the entry nor the count moves as the count
changes. Every control has a name, and the step buttons' tooltips name their keys. Closed and
opened again, the bar shows the last text, selected, counted afresh. Ctrl+plus shows the level
in the title bar ("110 %", its tooltip naming Ctrl+0); a click on it resets the zoom, and the
level goes from the bar.

Usage: test_find_zoom.py <tallowmere executable> <work folder>
"""

import os
import subprocess
import sys

import webkit_session as ws
from webkit_session import check

sys.path.insert(0, os.path.join(ws.HERE, "..", "titlebar"))
from title_bar_checks import bar_button, click, showing_label  # noqa: E402

SITE = os.path.join(ws.HERE, "fixtures", "find")


def key(*names):
    subprocess.run(["xdotool", "key", "--delay", "100", *names], check=True)


def find_node(app, role, name):
    import pyatspi
    try:
        return pyatspi.utils.findDescendant(
            app, lambda node: node.getRoleName() == role and node.name == name and
            node.getState().contains(pyatspi.STATE_SHOWING))
    except Exception:
        return None


def extents(node):
    import pyatspi
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return (box.x, box.width)


def says(app, text, what):
    """Waits for the count to read text; its label's (x, width), or None."""
    label = ws.gui_harness.wait_for(lambda: find_node(app, "label", text), timeout=10)
    check(label is not None, f"{what}: the find bar does not say {text!r}")
    return extents(label) if label else None


def steps(app):
    """Enter, Shift+Enter, their wrap-around, Ctrl+G, Ctrl+Shift+G and the buttons."""
    cases = [
        (["Return"], "2 of 8", "Enter steps to the next match"),
        (["Return"], "3 of 8", "Enter steps again"),
        (["shift+Return"] * 3, "8 of 8", "Shift+Enter from the first goes round to the last"),
        (["Return"], "1 of 8", "Enter from the last goes round to the first"),
        (["ctrl+g"], "2 of 8", "Ctrl+G steps to the next match"),
        (["ctrl+shift+g"], "1 of 8", "Ctrl+Shift+G steps back"),
    ]
    for keys, text, what in cases:
        key(*keys)
        says(app, text, what)
    for name, text in (("Next match", "2 of 8"), ("Previous match", "1 of 8")):
        button = find_node(app, "push button", name)
        if check(button is not None, f"no {name!r} button"):
            button.queryAction().doAction(0)
            says(app, text, f"the {name!r} button")


def names_and_tooltips(app):
    for role, name in (("push button", "Previous match"), ("push button", "Next match"),
                       ("push button", "Close find bar")):
        check(find_node(app, role, name) is not None, f"the find bar has no {role} {name!r}")
    entry = [node for node in ws.gui_harness.wait_for(lambda: find_entries(app)) or []
             if node.name == "Find in page"]
    check(entry, "the find bar's entry is not named 'Find in page'")
    for name, keys in (("Previous match", "Shift+Enter"), ("Next match", "Enter")):
        button = find_node(app, "push button", name)
        check(button is not None and f"({keys})" in button.description,
              f"the {name!r} button's tooltip does not name {keys}: "
              f"{button.description if button else None!r}")


def find_entries(app):
    import pyatspi
    try:
        return pyatspi.utils.findAllDescendants(
            app, lambda node: node.getRoleName() in ("entry", "text") and
            node.getState().contains(pyatspi.STATE_SHOWING))
    except Exception:
        return []


def entry_x(app):
    entries = [node for node in find_entries(app) if node.name == "Find in page"]
    return extents(entries[0])[0] if entries else None


def find(app):
    key("ctrl+f")
    subprocess.run(["xdotool", "type", "--delay", "50", "apple"], check=True)
    counted = says(app, "1 of 8", "a new search")
    entry_at = entry_x(app)
    names_and_tooltips(app)
    steps(app)

    subprocess.run(["xdotool", "type", "--delay", "50", "x"], check=True)
    none = says(app, "No matches", "a text not on the page")
    check(entry_x(app) == entry_at, "the entry moved when the count said No matches")
    key("BackSpace")
    again = says(app, "1 of 8", "the text typed back")
    check(entry_x(app) == entry_at, "the entry moved when the count came back")
    if counted and none and again:
        check(counted[1] == none[1] == again[1],
              f"the count's width changed with its text: {counted}, {none}, {again}")

    key("Escape")
    check(ws.gui_harness.wait_for(lambda: not find_node(app, "label", "1 of 8"), timeout=10),
          "Escape left the find bar open")
    key("ctrl+f")
    says(app, "1 of 8", "the bar opened again")
    entries = [node for node in find_entries(app) if node.name == "Find in page"]
    if check(entries, "the bar opened again without its entry"):
        text = entries[0].queryText()
        check(text.getText(0, -1) == "apple", "the last text was not kept")
        selected = [text.getSelection(index) for index in range(text.getNSelections())]
        check([tuple(part) for part in selected] == [(0, 5)],
              f"the last text is not selected when the bar opens again: {selected}")
    key("Escape")


def zoom_levels(app):
    import pyatspi
    try:
        return [node.name for node in pyatspi.utils.findAllDescendants(
            app, lambda node: node.getRoleName() == "push button" and
            node.name.startswith("Zoom "))]
    except Exception:
        return []


def zoom(app, env, refocus):
    check(find_node(app, "push button", "Zoom 110 %") is None, "a zoom level shows at 100 %")
    key("ctrl+plus")
    level = bar_button(app, "Zoom 110 %", timeout=10)
    if not check(level is not None, "Ctrl+plus did not show 110 % in the title bar"):
        return
    check("Ctrl+0" in level.description,
          f"the zoom level's tooltip does not name Ctrl+0: {level.description!r}")
    click(env, level)
    check(ws.gui_harness.wait_for(lambda: find_node(app, "push button", "Zoom 110 %") is None,
                                  timeout=10),
          "a click on the zoom level did not take it back to 100 %")
    refocus()
    key("ctrl+minus")
    check(bar_button(app, "Zoom 90 %", timeout=10) is not None,
          f"Ctrl+minus did not show 90 % in the title bar: {zoom_levels(app)}")
    key("ctrl+0")
    check(ws.gui_harness.wait_for(lambda: find_node(app, "push button", "Zoom 90 %") is None,
                                  timeout=10), "Ctrl+0 left the zoom level in the bar")


def inside(exe, work):
    from Xlib import display
    ws.gui_harness.reexec_under_session_bus()
    connection = display.Display()
    app = ws.App(exe, work, "tallowmere")
    try:
        accessible, window = app.open_web_view(connection)
        if window:
            check(ws.gui_harness.wait_for(lambda: showing_label(accessible, "Orchard notes")),
                  "the page never showed")
            ws.give_keyboard(app, window)
            find(accessible)
            zoom(accessible, os.environ, lambda: ws.give_keyboard(app, window))
    finally:
        app.quit(connection)
    ws.finish()


if __name__ == "__main__":
    ws.main(__file__, SITE, inside)
