#!/usr/bin/python3
"""The web-view window as a desktop user meets it, in the real program.

- It carries the main window's application id (_GTK_APPLICATION_ID) and WM_CLASS, so that the
  desktop groups it with the program's launcher.
- The page has the keyboard as soon as the window has it: Page Down scrolls with no click first.
- Tab past the bar's last button goes straight to the page's first link, Shift+Tab before the
  bar's first button to its last link: no stop on the web view itself on the way.
- The page's menu shows no disabled Stop, and its items that open a dialog end with "…"; a text
  field's menu offers no Unicode control characters and no input methods.
- Opening those menus, the page's and the bar's tooltips leaves no GTK warning or critical on
  standard error.
- The bar's lower edge is one line of its own colour, right on the page.

Usage: test_window_desktop.py <tallowmere executable> <work folder>
"""

import os
import subprocess

import webkit_session as ws
from webkit_session import check

ws.sys.path.insert(0, os.path.join(ws.HERE, "..", "titlebar"))
from title_bar_checks import bar_button, has_label  # noqa: E402
from test_context_menu import menu_items  # noqa: E402

SITE = os.path.join(ws.HERE, "fixtures", "window_desktop")
TITLE_BAR = 40
# Where the page's first link, its paragraph and its text field are, on screen.
LINK_Y = TITLE_BAR + 36
PARAGRAPH_Y = TITLE_BAR + 84
FIELD_Y = TITLE_BAR + 130


def key(*names):
    subprocess.run(["xdotool", "key", *names], check=True)


def focused(button):
    import pyatspi
    try:
        return button.getState().contains(pyatspi.STATE_FOCUSED)
    except Exception:
        return False


def utf8_property(connection, window, name):
    prop = window.get_full_property(connection.intern_atom(name),
                                    connection.intern_atom("UTF8_STRING"))
    return None if prop is None else prop.value.decode()


def check_identity(app, connection, window):
    main = [w for w in ws.gui_harness.mapped_windows_of(connection, app.process.pid)
            if w.get_wm_name() != "WebView"]
    if not check(len(main) == 1, "no main window beside the web-view window"):
        return
    for name in ("_GTK_APPLICATION_ID",):
        expected = utf8_property(connection, main[0], name)
        found = utf8_property(connection, window, name)
        check(expected and found == expected,
              f"the web-view window's {name} is {found!r}, the main window's {expected!r}")
    check(window.get_wm_class() == main[0].get_wm_class(),
          f"the web-view window's WM_CLASS is {window.get_wm_class()!r}, "
          f"the main window's {main[0].get_wm_class()!r}")


def check_keys(app, accessible, window):
    # As a window manager gives a new window the keyboard; no click into the page.
    subprocess.run(["xdotool", "windowfocus", "--sync", str(window.id)], check=True)
    key("Next")
    check(app.wait_for_lines(lambda lines: any(l.endswith("/report?scrolled") for l in lines),
                             timeout=10),
          "Page Down did not scroll the page as the window opened")

    reload_button = bar_button(accessible, "Reload")
    if not check(reload_button is not None, "no Reload button in the bar"):
        return
    # Back and Forward are disabled: Reload is the bar's first and last button.
    key("F6")
    if not check(ws.gui_harness.wait_for(lambda: focused(reload_button)),
                 "F6 did not put the focus on the bar's Reload"):
        return
    key("Tab")
    check(ws.gui_harness.wait_for(lambda: has_label(accessible, "Focused first"), timeout=10),
          "Tab past the bar's last button did not focus the page's first link")
    key("F6")
    check(ws.gui_harness.wait_for(lambda: focused(reload_button)), "F6 went back to the bar")
    key("shift+Tab")
    check(ws.gui_harness.wait_for(lambda: has_label(accessible, "Focused last"), timeout=10),
          "Shift+Tab before the bar's first button did not focus the page's last link")
    # Back to the top, where the menus are tried.
    tops = app.lines().count("url: " + ws.ORIGIN + "/report?top")
    key("Home")
    check(app.wait_for_lines(lambda lines: lines.count("url: " + ws.ORIGIN + "/report?top") > tops,
                             timeout=10),
          "Home did not take the page back to its top")


def right_click_at(x, y, accessible):
    subprocess.run(["xdotool", "mousemove", "0", "0", "mousemove", "--sync", str(x), str(y),
                    "click", "3"], check=True)
    return ws.gui_harness.wait_for(lambda: menu_items(accessible), timeout=5)


def check_menus(accessible, window):
    geometry = window.get_geometry()
    # The page's own menu, away from its link and field.
    items = ws.gui_harness.wait_for(
        lambda: right_click_at(geometry.width // 2, TITLE_BAR + 600, accessible),
        timeout=30, interval=1)
    names = sorted(items or {})
    check(items, "no menu on a right-click on the page")
    check("Stop" not in names, f"the page's menu shows Stop while nothing loads: {names}")
    key("Escape")
    ws.gui_harness.wait_for(lambda: not menu_items(accessible), timeout=5)

    # The link's menu: its save item opens a dialog.
    items = right_click_at(80, LINK_Y, accessible) or {}
    names = sorted(items)
    check("Download Linked File…" in names,
          f"the link's menu has no 'Download Linked File…': {names}")
    key("Escape")
    ws.gui_harness.wait_for(lambda: not menu_items(accessible), timeout=5)

    # The text field's menu.
    items = right_click_at(80, FIELD_Y, accessible) or {}
    names = sorted(items)
    check("Paste" in names, f"the right-click at the field showed no field's menu: {names}")
    check("Insert Unicode Control Character" not in names,
          f"the text field's menu offers Unicode control characters: {names}")
    check("Input Methods" not in names, f"the text field's menu offers input methods: {names}")
    key("Escape")
    ws.gui_harness.wait_for(lambda: not menu_items(accessible), timeout=5)


def tooltip_showing(connection):
    """Whether a tooltip window is mapped (the program's, or its bar's: the X server is ours)."""
    from Xlib import X, Xatom
    kind = connection.intern_atom("_NET_WM_WINDOW_TYPE")
    tooltip = connection.intern_atom("_NET_WM_WINDOW_TYPE_TOOLTIP")
    for window in connection.screen().root.query_tree().children:
        try:
            prop = window.get_full_property(kind, Xatom.ATOM)
            if (prop is not None and tooltip in prop.value and
                    window.get_attributes().map_state == X.IsViewable):
                return True
        except Exception:
            continue
    return False


def check_tooltips(app, connection):
    def tooltip_at(x, y):
        subprocess.run(["xdotool", "mousemove", "0", "0"], check=True)
        ws.gui_harness.wait_for(lambda: not tooltip_showing(connection), timeout=10)
        # Moved onto the spot, then by a pixel: the toolkit shows a tooltip for a pointer at rest.
        subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y), "mousemove",
                        str(x + 1), str(y)], check=True)
        return ws.gui_harness.wait_for(lambda: tooltip_showing(connection), timeout=10)
    check(tooltip_at(60, PARAGRAPH_Y), "no tooltip over the page's paragraph")
    check(tooltip_at(97, TITLE_BAR // 2), "no tooltip over the bar's Reload")
    # The page's menu from the keyboard, the pointer back over the page.
    subprocess.run(["xdotool", "mousemove", "--sync", "300", "500"], check=True)
    key("shift+F10")
    check(ws.gui_harness.wait_for(lambda: menu_items(ws.gui_harness.accessible_app_of(
        app.process.pid)), timeout=10), "Shift+F10 opened no menu")
    key("Escape")
    subprocess.run(["xdotool", "mousemove", "0", "0"], check=True)


def check_edge(window):
    """The bar's edge: a line of its own colour right on the page, with no gap above it."""
    width = window.get_geometry().width
    picture = subprocess.run(["import", "-window", str(window.id), "-crop",
                              f"1x8+{width - 20}+{TITLE_BAR - 6}", "txt:-"],
                             capture_output=True, text=True).stdout
    colours = [line.split()[2] for line in picture.splitlines()[1:]]
    if not check(len(colours) == 8, f"no picture of the bar's edge: {picture!r}"):
        return
    bar, edge, page = colours[0], colours[5], colours[6]
    check(colours[:5] == [bar] * 5 and edge != bar and edge != page,
          f"the bar's edge is not one line right above the page: {colours}")


def gtk_complaints(lines):
    return [line for line in lines if "Gtk-WARNING" in line or "Gtk-CRITICAL" in line]


def inside(exe, work):
    from Xlib import display
    ws.gui_harness.reexec_under_session_bus()
    connection = display.Display()
    # As a desktop may have it: the toolkit's Unicode and input-method items on.
    settings = os.path.join(os.environ["HOME"], ".config", "gtk-3.0")
    os.makedirs(settings, exist_ok=True)
    with open(os.path.join(settings, "settings.ini"), "w") as ini:
        ini.write("[Settings]\ngtk-show-unicode-menu=true\ngtk-show-input-method-menu=true\n")
    app = ws.App(exe, work, "tallowmere")
    accessible, window = app.open_web_view(connection)
    if window is not None:
        check(app.wait_for_lines(lambda lines: any(l.endswith("/landing.html") for l in lines)),
              "the landing page did not load")
        check(ws.gui_harness.wait_for(lambda: has_label(accessible, "Desktop landing")),
              "the bar does not name the page")
        window.raise_window()
        connection.sync()
        check_identity(app, connection, window)
        check_keys(app, accessible, window)
        check_menus(accessible, window)
        check_tooltips(app, connection)
        check_edge(window)
        complaints = gtk_complaints(app.lines())
        check(not complaints, f"GTK complained: {complaints}")
    app.quit(connection)
    ws.finish()


if __name__ == "__main__":
    ws.main(__file__, SITE, inside)
