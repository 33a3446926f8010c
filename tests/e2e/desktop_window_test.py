#!/usr/bin/python3
"""The main window as the desktop sees it: the real executable under a private X server.

- Its X window carries _GTK_APPLICATION_ID, the same id as the desktop file's name.
- Its size comes back: resized, closed and started again, it has the size it was left at; its
  state file is in $XDG_STATE_HOME. Maximised when it closed, it starts maximised and keeps the
  size it had before.
- A broken state file: the window starts at its default size, one line on standard error says
  so, and the close writes a good file again.

Usage: desktop_window_test.py <path of tallowmere> <desktop file>
"""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import gui_harness  # noqa: E402
from gui_harness import Checks  # noqa: E402
from Xlib import X, Xatom  # noqa: E402

EXIT_TIMEOUT = 10
RESIZED = (800, 560)


class Run:
    """One start of the program with the given environment, until its window closes."""

    def __init__(self, connection, executable, env, root, name):
        self.connection = connection
        self.stderr_path = os.path.join(root, name + ".stderr")
        with open(self.stderr_path, "wb") as err:
            self.process = subprocess.Popen([executable], env=env, stdout=subprocess.DEVNULL,
                                            stderr=err, stdin=subprocess.DEVNULL)
        windows = gui_harness.wait_for(
            lambda: gui_harness.mapped_windows_of(connection, self.process.pid))
        self.window = windows[0] if windows else None

    def size(self):
        geometry = self.window.get_geometry()
        return geometry.width, geometry.height

    def utf8_property(self, name):
        prop = self.window.get_full_property(self.connection.intern_atom(name),
                                             self.connection.intern_atom("UTF8_STRING"))
        return None if prop is None else prop.value.decode()

    def wm_state(self):
        prop = self.window.get_full_property(self.connection.intern_atom("_NET_WM_STATE"),
                                             Xatom.ATOM)
        return [] if prop is None else [self.connection.get_atom_name(a) for a in prop.value]

    def stderr_lines(self):
        with open(self.stderr_path, "rb") as err:
            return err.read().decode(errors="replace").splitlines()

    def close(self, checks):
        """Closes the window as a user would; True when the program ended with status 0."""
        if self.window is not None:
            gui_harness.close_window(self.connection, self.window)
        try:
            return checks.expect(self.process.wait(timeout=EXIT_TIMEOUT) == 0,
                                 "the close ends the program with status 0")
        except subprocess.TimeoutExpired:
            return checks.expect(False, "the program ends after the close")
        finally:
            if self.process.poll() is None:
                self.process.kill()
                self.process.wait()


def size_lines(lines):
    """Standard error's lines about the window's size (web views may be unavailable here, which
    the program also says there)."""
    return [line for line in lines if "main window's size" in line]


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    gui_harness.reexec_under_session_bus()
    executable = os.path.abspath(sys.argv[1])
    app_id = os.path.basename(sys.argv[2])[:-len(".desktop")]
    checks = Checks()
    with gui_harness.Xvfb() as xvfb, \
            tempfile.TemporaryDirectory(prefix="tallowmere-desktop-") as root:
        connection = xvfb.connect()
        env = gui_harness.fresh_environment(root, xvfb.display_name)
        env["XDG_STATE_HOME"] = os.path.join(root, "state")
        state_file = os.path.join(root, "state", "tallowmere", "main-window-size")

        first = Run(connection, executable, env, root, "first")
        if not checks.expect(first.window is not None, "the main window maps"):
            sys.exit(1)
        found = first.utf8_property("_GTK_APPLICATION_ID")
        checks.expect(found == app_id,
                      "_GTK_APPLICATION_ID is the desktop file's id %r (found %r)" % (app_id, found))
        default = first.size()
        checks.expect(not size_lines(first.stderr_lines()),
                      "no state file yet: nothing said about the size")
        first.window.configure(width=RESIZED[0], height=RESIZED[1])
        connection.sync()
        resized = gui_harness.wait_for(lambda: first.size() == RESIZED and first.size(), timeout=5)
        checks.expect(resized, "resized to %dx%d (%r)" % (RESIZED + (first.size(),)))
        first.close(checks)
        checks.expect(os.path.isfile(state_file), "the close writes " + state_file)

        second = Run(connection, executable, env, root, "second")
        if checks.expect(second.window is not None, "started again, the main window maps"):
            checks.expect(second.size() == RESIZED,
                          "it has the size it was left at: %r, default %r" % (second.size(), default))
            checks.expect("_NET_WM_STATE_MAXIMIZED_VERT" not in second.wm_state(),
                          "it is not maximised")
        second.close(checks)

        # As the file was written before it was a key file.
        with open(state_file, "w") as state:
            state.write("width=640\nheight=500\nmaximized=true\n")
        third = Run(connection, executable, env, root, "maximised")
        if checks.expect(third.window is not None, "maximised when it closed: it maps"):
            state = third.wm_state()
            checks.expect("_NET_WM_STATE_MAXIMIZED_VERT" in state and
                          "_NET_WM_STATE_MAXIMIZED_HORZ" in state,
                          "it asks to start maximised (_NET_WM_STATE %r)" % state)
        third.close(checks)
        with open(state_file) as state:
            kept = state.read()
        checks.expect(kept == "[Main window]\nwidth=640\nheight=500\nmaximized=true\n",
                      "closed maximised, it keeps the size from before, as a key file: %r" % kept)

        for name, broken in [("garbage", b"\x7fELF\x02\x01\x01\0\0\0"),
                             ("a side out of range", b"width=0\nheight=560\nmaximized=false\n")]:
            with open(state_file, "wb") as state:
                state.write(broken)
            run = Run(connection, executable, env, root, "broken")
            if checks.expect(run.window is not None, "state file with %s: the window maps" % name):
                checks.expect(run.size() == default,
                              "at the default size %r (found %r)" % (default, run.size()))
                said = size_lines(run.stderr_lines())
                checks.expect(len(said) == 1 and state_file in said[0],
                              "one line on standard error names the file: %r" % said)
            run.close(checks)
            with open(state_file) as state:
                checks.expect(state.read().startswith("[Main window]\nwidth="),
                              "the close writes a good state file again")
    print("%d failed" % checks.failures, flush=True)
    sys.exit(1 if checks.failures else 0)


if __name__ == "__main__":
    main()
