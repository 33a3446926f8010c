#!/usr/bin/python3
"""Hovering or keyboard-focusing the open controls gets the next press ready, invisibly; until
then nothing of the engine is loaded in the program.

A window opened on what a hover got ready logs the same "url:" lines, user agent, probes and
"on close" as one opened cold, and is served by the page process the hover started. "Clear all"
with a warm context: the next press logs as a cold one and its page finds no earlier data. A
hover with no press leaves no data folder behind where none was, and 10 s after the pointer or
the focus left, no page process (nor network process) of the warm-up remains. "Clear all" in a
start whose only engine is a warm-up clears it too: nothing of it writes into the folder
afterwards, and the next press finds no earlier data. "Clear all" while the engine is still
being loaded for a hover: once the load is done, a later hover warms up again.

Usage: test_warm_up.py <tallowmere executable> <work folder>
"""

import os
import subprocess
import time

import webkit_session as ws
from webkit_session import check
from test_data_persistence import SITE, reports

ws.sys.path.insert(0, os.path.join(ws.HERE, "..", "titlebar"))
import title_bar_checks  # noqa: E402

# How long the warm-up may outlive the pointer or focus leaving the controls.
RELEASE_LIMIT = 10
DATA_FOLDER = "Tallowmere WebView Data"
# Long enough for an engine process that outlived the clear to write into the folder again.
AFTER_CLEAR_SECONDS = 3


def network_processes():
    return {pid for pid, exe in ws.processes().items() if exe.endswith("/WebKitNetworkProcess")}


def centre(accessible):
    import pyatspi
    extents = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return extents.x + extents.width // 2, extents.y + extents.height // 2


def move_pointer(x, y):
    # From elsewhere first: waiting for a move to where the pointer already is never ends.
    subprocess.run(["xdotool", "mousemove", "1919", "1079", "mousemove", "--sync", str(x), str(y)],
                   check=True)


def leave():
    """Moves the pointer off every window; returns when it did."""
    subprocess.run(["xdotool", "mousemove", "--sync", "1900", "1000"], check=True)
    return time.monotonic()


def click():
    subprocess.run(["xdotool", "click", "1"], check=True)


def open_buttons(app):
    check(app.button("Open WebView") is not None, "no 'Open WebView' button")
    accessible = ws.gui_harness.accessible_app_of(app.process.pid)
    # The icon button, then the body's.
    buttons = (ws.gui_harness.push_buttons(accessible, "Open Landing Page") +
               ws.gui_harness.push_buttons(accessible, "Open WebView"))
    check(len(buttons) == 2, f"{len(buttons)} open controls")
    check(ws.gui_harness.wait_for(lambda: all(ws.gui_harness.is_enabled(b) for b in buttons)),
          "the open controls never became enabled")
    return buttons


def hover_pages(button, name):
    """Hovers the button with no window open; returns the page processes that then run."""
    move_pointer(*centre(button))
    pages = ws.gui_harness.wait_for(ws.web_processes) or set()
    check(pages, f"hovering {name} started no page process")
    return pages


def window_run(app, work, press):
    """Opens a window with press(), waits for its report and six probes, closes it; returns
    (report, probe lines, url lines, the server's records of the run, page processes)."""
    lines_before, served_before = len(app.lines()), len(ws.access_log(work))
    reports_before = len(reports(work))
    press()
    check(ws.gui_harness.wait_for(lambda: len(reports(work)) > reports_before, timeout=30),
          "the page reported nothing")
    probes = app.wait_for_lines(lambda lines: len(
        [line for line in lines[lines_before:] if line.startswith("evaluateJavaScript")]) >= 6)
    check(probes, "the six probes were not logged")
    pages = ws.web_processes()
    # Nothing from before the landing page is in the window's history.
    back = title_bar_checks.bar_button(ws.gui_harness.accessible_app_of(app.process.pid), "Back")
    check(back is not None and not ws.gui_harness.is_enabled(back),
          "the window can go back from the landing page")

    def records():
        served = ws.access_log(work)[served_before:]
        logged = [line[len("url: "):] for line in app.lines()[lines_before:]
                  if line.startswith("url: ")]
        return served, logged
    ws.gui_harness.wait_for(
        lambda: sorted(ws.ORIGIN + r[2] for r in records()[0]) == sorted(records()[1]),
        timeout=20)
    served, logged = records()
    from Xlib import display
    connection = display.Display()
    windows = [w for w in ws.gui_harness.mapped_windows_of(connection, app.process.pid)
               if w.get_wm_name() == "WebView"]
    check(len(windows) == 1, f"{len(windows)} WebView windows")
    for window in windows:
        ws.gui_harness.close_window(connection, window)
    check(app.wait_for_lines(lambda lines: lines[lines_before:].count("on close") == 1,
                             timeout=10), "no 'on close'")
    lines = app.lines()[lines_before:]
    check(lines.count("on close") == 1, "'on close' logged more than once")
    probe_lines = [line for line in lines if line.startswith("evaluateJavaScript")]
    check(sorted(logged) == sorted(ws.ORIGIN + uri for _, _, uri, _ in served),
          f"url lines {logged} != the server's {served}")
    for _, _, uri, agent in served:
        check(agent.endswith(ws.APP_NAME), f"{uri} was requested with user agent '{agent}'")
    # The pointer may be back on a control now: only what the window used goes.
    check(ws.wait_until_gone(pages), "the window's page processes live on after its close")
    return reports(work)[-1], probe_lines, [uri.split("?")[0] for _, _, uri, _ in served], pages


def same_as_cold(cold, warm, name):
    check(warm[1] == cold[1], f"{name}: probes {warm[1]} != cold {cold[1]}")
    check(sorted(warm[2]) == sorted(cold[2]), f"{name}: requests {warm[2]} != cold {cold[2]}")


def released_in_time(left, pages, name):
    ws.gui_harness.wait_for(lambda: not (pages & ws.web_processes()),
                            timeout=max(0, left + RELEASE_LIMIT - time.monotonic()))
    check(not (pages & ws.web_processes()),
          f"{name}: page process {pages} of the warm-up lives on {RELEASE_LIMIT} s after leaving")


def inside(exe, work):
    from Xlib import display
    ws.gui_harness.reexec_under_session_bus()
    connection = display.Display()
    documents = os.path.join(work, "home", "Documents")

    first = ws.App(exe, work, "first")
    icon, body = open_buttons(first)
    # Web views are known to work, yet no engine process runs for the idle program.
    time.sleep(1)
    check(not ws.web_processes() and not network_processes(),
          "an engine process runs for the program before any hover")

    # No data folder yet: hovering both controls creates none.
    for button in (icon, body):
        move_pointer(*centre(button))
        time.sleep(2)
    leave()
    time.sleep(3)
    check(not os.listdir(documents) if os.path.isdir(documents) else True,
          "hovering created " + repr(os.listdir(documents) if os.path.isdir(documents) else []))
    check(not ws.web_processes(), "a page process lives on after a hover with no press")

    # A press without warning, as today.
    cold = window_run(first, work, lambda: first.press("Open WebView"))
    check(cold[0] == "storage=none&cookie=none", "fresh start: " + repr(cold[0]))

    # A hover then a click: the window takes the page process the hover started.
    warm_pages = hover_pages(body, "'Open WebView'")
    warm = window_run(first, work, click)
    check(warm[0] == "storage=set&cookie=set", "warm press: " + repr(warm[0]))
    check(warm_pages <= warm[3], f"the warm page process {warm_pages} did not serve the window")
    same_as_cold(cold, warm, "warm press")

    # "Clear all" while warm: the next press finds nothing from before.
    warm_pages = hover_pages(icon, "the icon button")
    first.press("Clear all")
    check(first.wait_for_lines(lambda lines: "Clear complete" in lines, timeout=30),
          "no 'Clear complete'")
    check(ws.wait_until_gone(warm_pages), "the warm page process outlived 'Clear all'")
    check(not os.listdir(documents), "the clear left " + repr(os.listdir(documents)))
    time.sleep(1)
    check(not os.listdir(documents), "the warm-up brought back " + repr(os.listdir(documents)))
    after_clear = window_run(first, work, click)
    check(after_clear[0] == "storage=none&cookie=none",
          "the press after the clear found earlier data: " + after_clear[0])
    same_as_cold(cold, after_clear, "press after clear")

    # A hover with no press goes again.
    warm_pages = hover_pages(body, "'Open WebView' again")
    released_in_time(leave(), warm_pages, "hover")
    first.quit(connection)
    check(first.process.returncode == 0, f"exit status {first.process.returncode}")

    # Keyboard focus that the user moves counts; the focus the program sets does not.
    second = ws.App(exe, work, "second")
    icon, body = open_buttons(second)
    import pyatspi
    extents = body.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    # On the window, in the margin beside its controls, so that keys reach it.
    move_pointer(extents.x - 10, extents.y + extents.height // 2)
    time.sleep(3)
    check(not ws.web_processes() and not network_processes(),
          "the program's own focus on 'Open WebView' warmed the engine")
    subprocess.run(["xdotool", "key", "Tab", "shift+Tab"], check=True)
    warm_pages = ws.gui_harness.wait_for(ws.web_processes) or set()
    check(warm_pages, "moving the focus onto 'Open WebView' started no page process")
    subprocess.run(["xdotool", "key", "Tab"], check=True)
    left = time.monotonic()
    released_in_time(left, warm_pages, "focus")
    ws.gui_harness.wait_for(lambda: not network_processes(),
                            timeout=max(0, left + RELEASE_LIMIT - time.monotonic()))
    check(not network_processes(),
          f"the warm-up's network process lives on {RELEASE_LIMIT} s after the focus left")
    second.quit(connection)

    only_warm_up_then_clear(exe, work, connection, documents)
    clear_while_loading(exe, work, connection, documents)
    ws.finish()


def cleared(app, name):
    app.press("Clear all")
    check(app.wait_for_lines(lambda lines: "Clear complete" in lines, timeout=30),
          f"{name}: no 'Clear complete'")


def only_warm_up_then_clear(exe, work, connection, documents):
    """The warm-up's context is the only engine of this start: the clear clears it before the
    folder goes, and nothing of it writes there afterwards."""
    data = os.path.join(documents, DATA_FOLDER)
    check(os.path.isdir(data), "no data folder left by the earlier windows")
    app = ws.App(exe, work, "warm_only")
    icon, body = open_buttons(app)
    warm_pages = hover_pages(body, "'Open WebView' in a new start")
    cleared(app, "warm only")
    check(ws.wait_until_gone(warm_pages), "warm only: the warm page process outlived the clear")
    time.sleep(AFTER_CLEAR_SECONDS)
    check(not os.path.exists(data),
          "warm only: the warmed-up engine wrote into the folder after the clear: "
          + repr(os.listdir(data) if os.path.isdir(data) else data))
    after = window_run(app, work, click)
    check(after[0] == "storage=none&cookie=none",
          "warm only: the press after the clear found earlier data: " + after[0])
    leave()
    app.quit(connection)
    check(app.process.returncode == 0, f"warm only: exit status {app.process.returncode}")


def clear_while_loading(exe, work, connection, documents):
    """A clear while the engine is still being loaded for a hover drops that warm-up; once the
    load is done, a hover warms up again."""
    data = os.path.join(documents, DATA_FOLDER)
    check(os.path.isdir(data), "no data folder left by the earlier window")
    app = ws.App(exe, work, "clear_while_loading")
    icon, body = open_buttons(app)
    move_pointer(*centre(body))
    # At once: the engine takes some hundred ms to load.
    cleared(app, "clear while loading")
    time.sleep(AFTER_CLEAR_SECONDS)
    check(not os.path.exists(data), "clear while loading: a warm-up brought the folder back")
    check(not ws.web_processes(), "clear while loading: a page process was got ready anyway")
    os.makedirs(data)
    leave()
    hover_pages(body, "'Open WebView' after a clear during the engine's load")
    leave()
    app.quit(connection)
    check(app.process.returncode == 0,
          f"clear while loading: exit status {app.process.returncode}")


if __name__ == "__main__":
    ws.main(__file__, SITE, inside)
