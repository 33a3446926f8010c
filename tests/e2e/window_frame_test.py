#!/usr/bin/python3
"""The main window's frame and its keyboard focus: the real executable under a private X
server, seen through X properties and the accessibility tree. The test gives the window the
input focus, as a window manager would, and types through XTest.

- Web views unavailable (the executable copied under another name, away from its engine
  module), so the open controls stay disabled as right after any start. No control has the
  focus, "Clear all" least of all, and Enter, keypad Enter and space clear nothing, while
  Alt+C, the mnemonic of "Clear all", does (so the keys do reach the window). The open
  controls' tooltip says in plain words what is missing, with no path: the details are on
  standard error. No icon of ours in the theme: the window has none and nothing is printed
  about it. Its name and WM_CLASS are still ours. At its smallest size the body's first button
  keeps a margin below the top bar. Ctrl+Q ends the program as the window's close does.
- The build's executable, its icon in the theme: once the open controls are enabled the body's
  "Open WebView" has the focus; the window is titled "Tallowmere" (X and AT-SPI), and so is
  its top bar, has the application icon and the WM_CLASS "tallowmere", "Tallowmere"; the
  buttons' names carry no mnemonic underscore, and names and descriptions say what each does,
  no two alike; the process is named "tallowmere". With a web-view window open, Ctrl+W on the
  main window closes it as its close button does: the web-view window closes ("on close") and
  the program ends.
  Where the page sandbox cannot start, web views stay unavailable: this part is left out, and
  the test reports itself skipped once the first part passed.

Usage: window_frame_test.py <path of tallowmere>
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import gui_harness  # noqa: E402
from gui_harness import Checks  # noqa: E402
from Xlib import X, XK  # noqa: E402
from Xlib.ext import xtest  # noqa: E402

APP_ID = "org.tallowmere.Tallowmere"
WM_CLASS = ("tallowmere", "Tallowmere")
DATA_FOLDER = "Tallowmere WebView Data"
OPEN_NAMES = ("Open WebView", "Open Landing Page")
# Long enough for a clear of one small file to have logged, had a key started one.
SETTLE_SECONDS = 2
EXIT_TIMEOUT = 10


def small_png(size=16):
    """A plain square PNG: gdk-pixbuf reads PNG without any loader package."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff))
    rows = b"".join(b"\0" + b"\xaa\x55\x22\xff" * size for _ in range(size))
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


class Program:
    """One run of the executable in a fresh home, its window given the input focus."""

    def __init__(self, xvfb, connection, executable, root, data_dirs=None):
        self.connection = connection
        self.env = gui_harness.fresh_environment(root, xvfb.display_name)
        if data_dirs:
            self.env["XDG_DATA_DIRS"] = ":".join(data_dirs + ["/usr/local/share", "/usr/share"])
        self.documents = gui_harness.documents_folder(root)
        self.stdout_path = os.path.join(root, "stdout")
        self.stderr_path = os.path.join(root, "stderr")
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            self.process = subprocess.Popen([executable], env=self.env, stdout=out, stderr=err,
                                            stdin=subprocess.DEVNULL)
        self.window = None
        self.app = None
        self.frame = None

    def start(self, checks):
        """Waits for the window and its accessible frame, and focuses the window."""
        pid = self.process.pid
        windows = gui_harness.wait_for(lambda: gui_harness.mapped_windows_of(self.connection, pid))
        if not checks.expect(bool(windows), "the main window maps"):
            return False
        self.window = windows[0]
        self.focus()
        self.app = gui_harness.wait_for(lambda: gui_harness.accessible_app_of(pid))
        self.frame = self.app and gui_harness.wait_for(lambda: self.active_frame())
        return checks.expect(self.frame is not None, "the main window becomes active")

    def focus(self):
        self.window.set_input_focus(X.RevertToParent, X.CurrentTime)
        self.connection.sync()

    def close_by_keys(self, checks, *keys):
        """The keys end the program, with status 0, as the window's close button does."""
        self.keys(*keys)
        try:
            checks.expect(self.process.wait(timeout=EXIT_TIMEOUT) == 0,
                          "%s ends the program with status 0" % "+".join(keys))
            self.window = None
        except subprocess.TimeoutExpired:
            checks.expect(False, "%s did not end the program" % "+".join(keys))

    def active_frame(self):
        import pyatspi
        for index in range(self.app.childCount):
            child = self.app.getChildAtIndex(index)
            if child is not None and child.getState().contains(pyatspi.STATE_ACTIVE):
                return child
        return None

    def focused(self):
        """The focused accessible under the app, or None."""
        import pyatspi
        return pyatspi.utils.findDescendant(
            self.app, lambda node: node.getState().contains(pyatspi.STATE_FOCUSED))

    def keys(self, *names):
        """Presses the keys in order, then releases them in reverse (a chord for two)."""
        codes = [self.connection.keysym_to_keycode(XK.string_to_keysym(name)) for name in names]
        for code in codes:
            xtest.fake_input(self.connection, X.KeyPress, code)
        for code in reversed(codes):
            xtest.fake_input(self.connection, X.KeyRelease, code)
        self.connection.sync()

    def stdout_lines(self):
        with open(self.stdout_path, "rb") as out:
            return out.read().splitlines()

    def comm(self):
        with open("/proc/%d/comm" % self.process.pid) as comm:
            return comm.read().strip()

    def stderr(self):
        with open(self.stderr_path, "rb") as err:
            return err.read()

    def close(self, checks):
        if self.window is not None:
            gui_harness.close_window(self.connection, self.window)
        try:
            checks.expect(self.process.wait(timeout=EXIT_TIMEOUT) == 0,
                          "closing the window ends the program with status 0")
        except subprocess.TimeoutExpired:
            checks.expect(False, "the program ends after the close")
        finally:
            if self.process.poll() is None:
                self.process.kill()
                self.process.wait()


def property_of(connection, window, name, kind):
    prop = window.get_full_property(connection.intern_atom(name), kind)
    return None if prop is None else prop.value


def check_no_clear_before_enabled(checks, xvfb, connection, executable, work):
    """The open controls never enable: the state right after any start, kept for the test."""
    alone = os.path.join(work, "alone")
    os.makedirs(alone)
    copy = os.path.join(alone, "renamed")
    shutil.copy2(executable, copy)
    root = os.path.join(work, "unavailable")
    program = Program(xvfb, connection, copy, root)
    data = os.path.join(program.documents, DATA_FOLDER)
    os.makedirs(data)
    with open(os.path.join(data, "Cookies"), "w") as cookies:
        cookies.write("kept\n")
    try:
        if not program.start(checks):
            return
        opens = open_controls(program.app)
        checks.expect(len(opens) == 2 and not any(gui_harness.is_enabled(b) for b in opens),
                      "without the engine module the open controls stay disabled")
        # Set together with the line on standard error, once the check has answered.
        gui_harness.wait_for(lambda: all(b.description for b in opens))
        said = [line for line in program.stderr().splitlines()
                if line.startswith(b"Web views are unavailable: ")]
        checks.expect(len(said) == 1 and b"/" in said[0],
                      "standard error names what is missing, with its path: %r" % said)
        tips = set(b.description for b in opens)
        tip = tips.pop() if len(tips) == 1 else ""
        checks.expect("Reinstall Tallowmere" in tip and "/" not in tip,
                      "the open controls' tooltip says in plain words what to do, with no "
                      "path: %r" % tip)
        focused = program.focused()
        checks.expect(focused is None,
                      "no control has the focus at start (found %r)"
                      % ((focused and (focused.getRoleName(), focused.name)),))

        for key in ("Return", "KP_Enter", "space"):
            program.keys(key)
        time.sleep(SETTLE_SECONDS)
        checks.expect(b"Clear complete" not in program.stdout_lines() and
                      os.path.exists(os.path.join(data, "Cookies")),
                      "Enter, keypad Enter and space right after start clear nothing")

        cleared = program.stdout_lines().count(b"Clear complete")
        program.keys("Alt_L", "c")
        checks.expect(gui_harness.wait_for(
            lambda: program.stdout_lines().count(b"Clear complete") == cleared + 1) and
            not os.path.exists(data),
            "Alt+C, the mnemonic of 'Clear all', clears the data folder")

        checks.expect(property_of(connection, program.window, "_NET_WM_ICON", X.AnyPropertyType)
                      is None, "with no icon of ours in the theme the window has none")
        checks.expect(program.window.get_wm_class() == WM_CLASS and
                      program.comm() == "tallowmere",
                      "whatever its file is called, the program names itself and its windows")
        unexpected = [line for line in program.stderr().splitlines()
                      if not line.startswith(b"Web views are unavailable: ")]
        checks.expect(not unexpected, "nothing else on standard error: %r" % unexpected[:5])
        check_smallest_size(checks, program, opens)
        program.close_by_keys(checks, "Control_L", "q")
    finally:
        program.close(checks)


def check_smallest_size(checks, program, opens):
    """Made as small as it goes, the window keeps the body's first button well apart from the
    top bar, whose icon button gives its place."""
    import pyatspi
    if len(opens) != 2:
        return
    icon, body = opens

    def gap():
        top = icon.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        below = body.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return below.y - (top.y + top.height)
    before = gap()
    program.window.configure(width=1, height=1)
    program.connection.sync()
    # Smaller, the window has moved the body up, as near the bar as it lets it come.
    gui_harness.wait_for(lambda: gap() < before, timeout=5)
    checks.expect(gap() >= 12, "at its smallest the first button keeps apart from the top bar "
                  "(%d pixels below the icon button)" % gap())


def open_controls(app):
    """The icon button and the body's button, which open a web view, in that order."""
    return [button for name in reversed(OPEN_NAMES)
            for button in gui_harness.push_buttons(app, name)]


def icon_theme(work):
    """A data folder whose hicolor theme holds an icon by the application's name."""
    share = os.path.join(work, "share")
    apps = os.path.join(share, "icons", "hicolor", "16x16", "apps")
    os.makedirs(apps)
    with open(os.path.join(apps, APP_ID + ".png"), "wb") as icon:
        icon.write(small_png())
    return share


def check_frame_once_enabled(checks, xvfb, connection, executable, work):
    import pyatspi
    program = Program(xvfb, connection, executable, os.path.join(work, "available"),
                      data_dirs=[icon_theme(work)])
    try:
        if not program.start(checks):
            return
        focused = program.focused()
        checks.expect(focused is None or focused.name != "Clear all",
                      "'Clear all' does not have the focus right after start")

        opens = gui_harness.wait_for(
            lambda: (lambda found: found if len(found) == 2 else None)(
                [b for b in open_controls(program.app) if gui_harness.is_enabled(b)]))
        body_button = None
        if checks.expect(opens is not None, "the open controls become enabled"):
            body_button = opens[1]
            checks.expect(body_button.queryComponent().getExtents(pyatspi.DESKTOP_COORDS).y >
                          opens[0].queryComponent().getExtents(pyatspi.DESKTOP_COORDS).y,
                          "the icon button sits in the top bar, above 'Open WebView'")
            checks.expect(gui_harness.wait_for(
                lambda: body_button.getState().contains(pyatspi.STATE_FOCUSED), timeout=5),
                "then the body's 'Open WebView' has the focus")

        buttons = pyatspi.utils.findAllDescendants(
            program.app, lambda node: node.getRoleName() == "push button" and
            node.name in OPEN_NAMES + ("Clear all",))
        names = [b.name for b in buttons]
        checks.expect(sorted(names) == sorted(OPEN_NAMES + ("Clear all",)) and
                      not any("_" in name for name in names),
                      "the buttons' accessible names are exact and distinct: %r" % names)
        descriptions = [b.description for b in buttons]
        checks.expect(len(set(descriptions)) == 3 and
                      not any(d in OPEN_NAMES or not d for d in descriptions),
                      "each button's description says what it does, none repeating a name or "
                      "another's: %r" % descriptions)
        clear = [b.description for b in buttons if b.name == "Clear all"]
        checks.expect(clear and all(w in clear[0] for w in ("cookies", "caches", "zoom levels",
                                                            DATA_FOLDER, "cannot be undone")),
                      "'Clear all' says what it erases and that it cannot be undone: %r" % clear)

        window = program.window
        checks.expect(property_of(connection, window, "_NET_WM_NAME",
                                  connection.intern_atom("UTF8_STRING")) == b"Tallowmere" and
                      window.get_wm_name() == "Tallowmere" and
                      program.frame.name == "Tallowmere",
                      "the window is titled 'Tallowmere' for X and AT-SPI")
        checks.expect(pyatspi.utils.findAllDescendants(
            program.frame, lambda node: node.getRoleName() == "label" and
            node.name == "Tallowmere"), "the top bar shows the program's title")
        checks.expect(window.get_wm_class() == WM_CLASS,
                      "WM_CLASS is %r (found %r)" % (WM_CLASS, window.get_wm_class()))
        icon = property_of(connection, window, "_NET_WM_ICON", X.AnyPropertyType)
        checks.expect(icon is not None and len(icon) > 2,
                      "with the icon in the theme the window has it (_NET_WM_ICON)")
        checks.expect(program.comm() == "tallowmere",
                      "the process is named 'tallowmere' (found %r)" % program.comm())
        if body_button is not None:
            body_button.queryAction().doAction(0)
            checks.expect(gui_harness.wait_for(lambda: [
                w for w in gui_harness.mapped_windows_of(connection, program.process.pid)
                if w.get_wm_name() == "WebView"], timeout=30), "a web-view window opens")
            program.focus()
            program.close_by_keys(checks, "Control_L", "w")
            checks.expect(b"on close" in program.stdout_lines(),
                          "Ctrl+W on the main window closed the web-view window on its way")
    finally:
        program.close(checks)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    gui_harness.reexec_under_session_bus()
    executable = os.path.abspath(sys.argv[1])
    checks = Checks()
    with gui_harness.Xvfb() as xvfb, \
            tempfile.TemporaryDirectory(prefix="tallowmere-frame-") as work:
        connection = xvfb.connect()
        check_no_clear_before_enabled(checks, xvfb, connection, executable, work)
        skip = gui_harness.web_views_skip_reason()
        if not skip:
            check_frame_once_enabled(checks, xvfb, connection, executable, work)
    print("%d failed" % checks.failures, flush=True)
    if checks.failures:
        sys.exit(1)
    if skip:
        print(skip + " (the frame once the open controls are enabled was not checked)",
              flush=True)
        sys.exit(gui_harness.SKIP)
    sys.exit(0)


if __name__ == "__main__":
    main()
