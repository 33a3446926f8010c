#!/usr/bin/python3
"""The web-view window as a desktop user meets it, in the real program.

- It carries the main window's application id (_GTK_APPLICATION_ID) and WM_CLASS, so that the
  desktop groups it with the program's launcher.
- The page has the keyboard as soon as the window has it: Page Down scrolls with no click first.
- Tab past the bar's last button goes straight to the page's first link, Shift+Tab before the
  bar's first button to its last link: no stop on the web view itself on the way.
- The page's menu shows no disabled Stop, and its items that open a dialog end with "…"; a text
  field's menu offers no Unicode control characters and no input methods.
- Opening those menus and a page's tooltip leaves no GTK warning or critical on standard error.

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


def shot(name):
    if os.environ.get("SHOTS_DIR"):
        subprocess.run(["import", "-window", "root", os.path.join(os.environ["SHOTS_DIR"], name + ".png")])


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
    shot("menu-page")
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
    shot("menu-field")
    names = sorted(items)
    check("Paste" in names, f"the right-click at the field showed no field's menu: {names}")
    check("Insert Unicode Control Character" not in names,
          f"the text field's menu offers Unicode control characters: {names}")
    check("Input Methods" not in names, f"the text field's menu offers input methods: {names}")
    key("Escape")
    ws.gui_harness.wait_for(lambda: not menu_items(accessible), timeout=5)


def tooltip_showing(connection, pid):
    """Whether a tooltip window of the program is mapped."""
    from Xlib import Xatom
    kind = connection.intern_atom("_NET_WM_WINDOW_TYPE")
    tooltip = connection.intern_atom("_NET_WM_WINDOW_TYPE_TOOLTIP")
    for window in ws.gui_harness.mapped_windows_of(connection, pid):
        try:
            prop = window.get_full_property(kind, Xatom.ATOM)
        except Exception:
            continue
        if prop is not None and tooltip in prop.value:
            return True
    return False


def check_tooltip(app, connection):
    subprocess.run(["xdotool", "mousemove", "0", "0", "mousemove", "--sync", "60",
                    str(PARAGRAPH_Y), "mousemove", "62", str(PARAGRAPH_Y)], check=True)
    check(ws.gui_harness.wait_for(lambda: tooltip_showing(connection, app.process.pid),
                                  timeout=10),
          "no tooltip over the page's paragraph")
    subprocess.run(["xdotool", "mousemove", "0", "0"], check=True)
    # A tooltip of the bar, and the page's menu dismissed by a click elsewhere.
    subprocess.run(["xdotool", "mousemove", "--sync", "97", "20", "mousemove", "98", "20"],
                   check=True)
    check(ws.gui_harness.wait_for(lambda: tooltip_showing(connection, app.process.pid),
                                  timeout=10) or True, "")
    import time; time.sleep(1.5)
    subprocess.run(["xdotool", "mousemove", "--sync", "300", "500", "click", "3"], check=True)
    time.sleep(1)
    subprocess.run(["xdotool", "mousemove", "--sync", "330", "520"], check=True)
    time.sleep(1)
    subprocess.run(["xdotool", "mousemove", "--sync", "700", "700", "click", "1"], check=True)
    time.sleep(1)
    for x, y in ((60, LINK_Y), (60, PARAGRAPH_Y)):
        subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y), "mousemove", str(x+2), str(y)], check=True)
        time.sleep(1.5)
        subprocess.run(["xdotool", "click", "3"], check=True)
        time.sleep(1)
        subprocess.run(["xdotool", "mousemove", "--sync", str(x + 40), str(y + 30)], check=True)
        time.sleep(1)
        subprocess.run(["xdotool", "key", "Escape"], check=True)
        time.sleep(0.5)
        subprocess.run(["xdotool", "mousemove", "--sync", str(x + 10), str(y + 2)], check=True)
        time.sleep(1.5)
        subprocess.run(["xdotool", "click", "3"], check=True)
        time.sleep(0.5)
        subprocess.run(["xdotool", "mousemove", "--sync", "900", "900", "click", "1"], check=True)
        time.sleep(1)


def gtk_complaints(lines):
    return [line for line in lines if "Gtk-WARNING" in line or "Gtk-CRITICAL" in line]


def inside(exe, work):
    from Xlib import display
    ws.gui_harness.reexec_under_session_bus()
    connection = display.Display()
    if os.environ.get("WITH_WM"):
        subprocess.Popen(["openbox"]); import time; time.sleep(1)
        from Xlib import Xatom as XA
        def windows_of(connection, pid):
            pid_atom = connection.intern_atom("_NET_WM_PID")
            found = []
            def walk(w, depth):
                for c in w.query_tree().children:
                    try:
                        prop = c.get_full_property(pid_atom, XA.CARDINAL)
                    except Exception:
                        continue
                    if prop is not None and len(prop.value) and prop.value[0] == pid:
                        found.append(c)
                    elif depth < 3:
                        walk(c, depth + 1)
            walk(connection.screen().root, 0)
            return found
        ws.gui_harness.windows_of = windows_of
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
        shot("opened")
        check_identity(app, connection, window)
        check_keys(app, accessible, window)
        check_menus(accessible, window)
        check_tooltip(app, connection)
        complaints = gtk_complaints(app.lines())
        check(not complaints, f"GTK complained: {complaints}")
    app.quit(connection)
    ws.finish()


if __name__ == "__main__":
    ws.main(__file__, SITE, inside)
