"""Shared helpers for tests that run the real program under its own X server, or under a
headless Wayland compositor (Weston) with no X server at all.

Run with Debian's /usr/bin/python3 (python3-xlib, python3-pyatspi). Typical use:

    with gui_harness.Xvfb() as xvfb, tempfile.TemporaryDirectory() as tmp:
        env = gui_harness.fresh_environment(tmp, xvfb.display_name)
        proc = subprocess.Popen([exe], env=env, stdout=subprocess.PIPE)
        window = gui_harness.wait_for(lambda: gui_harness.mapped_windows_of(xvfb.connect(), proc.pid))
        ...
        gui_harness.close_window(xvfb.connect(), window[0])

AT-SPI needs a session bus shared by the test and the program: call
reexec_under_session_bus() first thing in the test script.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

from Xlib import X, Xatom, display as xdisplay, protocol

_BUS_MARKER = "GUI_HARNESS_SESSION_BUS"
# The exit status CTest takes for a skipped test (SKIP_RETURN_CODE).
SKIP = 77

# What the program's start-up check asks of bubblewrap: the namespaces and mounts the engine
# needs for a page process. Where this fails, web views stay unavailable.
_PAGE_SANDBOX_PROBE = [
    "/usr/bin/bwrap", "--unshare-uts", "--unshare-pid", "--unshare-net", "--unshare-ipc",
    "--ro-bind", "/usr", "/usr", "--ro-bind-try", "/lib", "/lib",
    "--ro-bind-try", "/lib64", "/lib64", "--proc", "/proc", "--dev", "/dev", "--tmpfs", "/tmp",
    "--", "/usr/bin/true"]


class Xvfb:
    """A private X server on a free display; -noreset keeps it alive between clients."""

    def __init__(self, screen="1920x1080x24"):
        self.screen = screen
        self.process = None
        self.display_name = None
        self._connections = []

    def __enter__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-noreset", "-nolisten", "tcp", "-screen", "0", self.screen,
             "-displayfd", str(write_end)],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as announced:
            number = announced.readline().strip()
        if not number:
            self.process.kill()
            raise RuntimeError("Xvfb did not announce a display")
        self.display_name = ":" + number
        return self

    def connect(self):
        """An Xlib connection to this server, closed with it."""
        connection = xdisplay.Display(self.display_name)
        self._connections.append(connection)
        return connection

    def __exit__(self, *exc):
        for connection in self._connections:
            try:
                connection.close()
            except Exception:
                pass
        self.process.terminate()
        try:
            self.process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        return False


WESTON_BACKEND = "headless-backend.so"


def weston_missing():
    """Why no headless Weston can run here, or None where it can."""
    if shutil.which("weston") is None:
        return "weston is not installed (package weston; scripts/install-deps --tests)"
    return None


class Weston:
    """A private headless Wayland compositor: no X server, no input devices, drawn with pixman
    (the headless backend's default renderer composes nothing). Its socket lives in a private
    runtime folder, runtime_dir; the program's XDG_RUNTIME_DIR must be that folder."""

    def __init__(self, scale=1, width=1280, height=800):
        self.scale = scale
        self.width = width
        self.height = height
        self.process = None
        self.runtime_dir = None
        self.socket_name = "wayland-tallowmere"
        self.log_path = None

    def __enter__(self):
        self.runtime_dir = tempfile.mkdtemp(prefix="tallowmere-weston-")
        os.chmod(self.runtime_dir, 0o700)
        self.log_path = os.path.join(self.runtime_dir, "weston.log")
        env = {key: value for key, value in os.environ.items()
               if key not in ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET")}
        env["XDG_RUNTIME_DIR"] = self.runtime_dir
        command = ["weston", "--backend=" + WESTON_BACKEND, "--use-pixman",
                   "--socket=" + self.socket_name, "--width=%d" % self.width,
                   "--height=%d" % self.height, "--idle-time=0", "--log=" + self.log_path]
        if self.scale != 1:
            command.append("--scale=%d" % self.scale)
        self.process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        socket_path = os.path.join(self.runtime_dir, self.socket_name)
        if not wait_for(lambda: self.process.poll() is not None or _accepts(socket_path),
                        timeout=30) or self.process.poll() is not None:
            self.__exit__(None, None, None)
            raise RuntimeError("weston did not start (see its log above)")
        return self

    def environment(self, env):
        """env made a Wayland client's of this compositor: no DISPLAY, GDK_BACKEND=wayland."""
        env = {key: value for key, value in env.items()
               if key not in ("DISPLAY", "WAYLAND_SOCKET")}
        env.update({"WAYLAND_DISPLAY": self.socket_name, "XDG_RUNTIME_DIR": self.runtime_dir,
                    "GDK_BACKEND": "wayland"})
        return env

    def __exit__(self, *exc):
        if self.process is not None and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        if exc and exc[0] is not None and self.log_path and os.path.exists(self.log_path):
            with open(self.log_path, errors="replace") as log:
                sys.stderr.write(log.read()[-4000:])
        shutil.rmtree(self.runtime_dir, ignore_errors=True)
        return False


def _accepts(socket_path):
    import socket
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as probe:
        try:
            probe.connect(socket_path)
            return True
        except OSError:
            return False


def fresh_environment(root, display_name):
    """An environment with its own HOME and XDG folders under root, and a Documents folder.

    GLib reports a documents folder only when user-dirs.dirs names one, so it is written here.
    Returns the environment; the documents folder is root/home/Documents.
    """
    home = os.path.join(root, "home")
    config = os.path.join(home, ".config")
    runtime = os.path.join(root, "runtime")
    for folder in (home, config, os.path.join(home, ".local", "share"),
                   os.path.join(home, ".cache"), os.path.join(home, "Documents")):
        os.makedirs(folder, exist_ok=True)
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    os.chmod(runtime, 0o700)
    with open(os.path.join(config, "user-dirs.dirs"), "w") as dirs:
        dirs.write('XDG_DOCUMENTS_DIR="$HOME/Documents"\n')

    env = {key: value for key, value in os.environ.items()
           if not key.startswith("XDG_") and key not in ("WAYLAND_DISPLAY", "DISPLAY")}
    env.update({
        "HOME": home,
        "XDG_CONFIG_HOME": config,
        "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
        "XDG_CACHE_HOME": os.path.join(home, ".cache"),
        "XDG_RUNTIME_DIR": runtime,
        "DISPLAY": display_name,
        "GDK_BACKEND": "x11",
    })
    return env


def documents_folder(root):
    return os.path.join(root, "home", "Documents")


def wait_for(probe, timeout=20.0, interval=0.05):
    """Polls probe until it returns something truthy; returns that, or None on timeout."""
    deadline = time.monotonic() + timeout
    while True:
        result = probe()
        if result:
            return result
        if time.monotonic() >= deadline:
            return None
        time.sleep(interval)


def windows_of(connection, pid):
    """Top-level windows whose _NET_WM_PID is pid (mapped or not)."""
    pid_atom = connection.intern_atom("_NET_WM_PID")
    found = []
    root = connection.screen().root
    for window in root.query_tree().children:
        try:
            prop = window.get_full_property(pid_atom, Xatom.CARDINAL)
        except Exception:
            continue  # the window went away meanwhile
        if prop is not None and len(prop.value) and prop.value[0] == pid:
            found.append(window)
    return found


def mapped_windows_of(connection, pid):
    """Top-level windows of the process that are mapped and viewable."""
    mapped = []
    for window in windows_of(connection, pid):
        try:
            if window.get_attributes().map_state == X.IsViewable:
                mapped.append(window)
        except Exception:
            continue
    return mapped


def close_window(connection, window):
    """The user's close: a WM_DELETE_WINDOW client message (not a destroy)."""
    protocols = connection.intern_atom("WM_PROTOCOLS")
    delete = connection.intern_atom("WM_DELETE_WINDOW")
    event = protocol.event.ClientMessage(
        window=window, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    window.send_event(event, event_mask=X.NoEventMask)
    connection.sync()


def page_sandbox_refused():
    """Why the engine's page sandbox cannot start here (so web views stay unavailable), or None
    where it can: bubblewrap missing, or refused the namespaces (no user namespaces for a
    normal user, or a root that is no mount point, as in a chroot)."""
    for path, package in (("/usr/bin/bwrap", "bubblewrap"),
                          ("/usr/bin/xdg-dbus-proxy", "xdg-dbus-proxy")):
        if not os.access(path, os.X_OK):
            return f"{path} is missing (package {package})"
    try:
        probe = subprocess.run(_PAGE_SANDBOX_PROBE, capture_output=True, text=True, timeout=30)
    except (OSError, subprocess.TimeoutExpired) as error:
        return f"bubblewrap: {error}"
    if probe.returncode != 0:
        said = probe.stderr.strip().splitlines()
        return "bubblewrap: " + (said[0] if said else f"status {probe.returncode}")
    return None


def web_views_skip_reason():
    """The line a test that needs web views prints where it skips, or None where they work."""
    refused = page_sandbox_refused()
    return refused and f"skipped: web views need the page sandbox, which cannot start here: {refused}"


def reexec_under_session_bus():
    """Re-runs this script inside dbus-run-session once, so AT-SPI has a private bus."""
    if os.environ.get(_BUS_MARKER) == "1":
        return
    env = dict(os.environ, **{_BUS_MARKER: "1"})
    # A runtime folder of its own, where the accessibility bus puts its socket: tests that run
    # side by side must not share one.
    env["XDG_RUNTIME_DIR"] = tempfile.mkdtemp(prefix="tallowmere-test-runtime-")
    os.execvpe("dbus-run-session",
               ["dbus-run-session", "--", sys.executable] + sys.argv, env)


def accessible_app_of(pid):
    """The AT-SPI application of the process, or None."""
    import pyatspi
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:
            continue
    return None


def find_all(root, predicate):
    """The accessibles under root that predicate holds for; none while a part of the tree goes
    away under the walk (the title bar's process restarting, a dialog closing), so that a
    wait_for around it asks again."""
    import pyatspi
    from gi.repository import GLib
    try:
        return pyatspi.utils.findAllDescendants(root, predicate)
    except GLib.GError:
        return []


def push_buttons(app, name):
    """The push buttons under app whose accessible name is name."""
    return find_all(app, lambda node: node.getRoleName() == "push button" and node.name == name)


def is_enabled(accessible):
    """True when AT-SPI reports the control both SENSITIVE and ENABLED."""
    import pyatspi
    states = accessible.getState()
    return states.contains(pyatspi.STATE_SENSITIVE) and states.contains(pyatspi.STATE_ENABLED)


class Checks:
    """Collects failed expectations, printing a verdict for each."""

    def __init__(self):
        self.failures = 0

    def expect(self, condition, what):
        print("%-4s %s" % ("ok" if condition else "FAIL", what), flush=True)
        self.failures += not condition
        return condition
