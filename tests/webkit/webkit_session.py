"""Runs the real program (or the script driver) under Xvfb, next to the HTTPS landing sandbox.

A test script calls outside(...) from the host: it starts Xvfb and re-runs the same script
inside the sandbox with --inside, where the script drives the program through AT-SPI and reads
its log and the server's access log.
"""

import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SUPPORT = os.path.join(HERE, "..", "support")
sys.path.insert(0, SUPPORT)
sys.path.insert(0, os.path.join(SUPPORT, "landing"))

import gui_harness  # noqa: E402
import landing  # noqa: E402

APP_NAME = " Tallowmere/1.0.0"
# The build's LANDING_URL, which CTest passes in the environment.
LANDING = landing.Landing()
ORIGIN = LANDING.origin


def outside(script, root, work, args=(), home=None, needs_web_views=True, hosts=()):
    """Runs `script --inside WORK ARGS...` in the sandbox under a private Xvfb; skipped (SKIP,
    after saying why) where web views cannot work and the script needs them. Further host
    names are served like the landing host."""
    skip = needs_web_views and gui_harness.web_views_skip_reason()
    if skip:
        print(skip, flush=True)
        return landing.SKIP
    with gui_harness.Xvfb() as xvfb:
        env = gui_harness.fresh_environment(work, xvfb.display_name)
        return landing.run(["/usr/bin/python3", script, "--inside", work, *args], root=root,
                           work=work, home=home or os.path.join(work, "home"), env=env,
                           hosts=hosts)


def main(script, root, inside, needs_web_views=True, hosts=()):
    """The entry of a test script: `SCRIPT PROGRAM WORK` from CTest runs the script again in the
    sandbox as `SCRIPT --inside WORK PROGRAM`, which calls inside(program, work)."""
    if sys.argv[1] == "--inside":
        inside(sys.argv[3], sys.argv[2])
        return
    program, work = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    refused = landing.namespaces_refused()
    if refused:
        print(f"skipped: no private namespaces for the HTTPS landing page: {refused}")
        sys.exit(landing.SKIP)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    sys.exit(outside(os.path.abspath(script), root, work, [program],
                     needs_web_views=needs_web_views, hosts=hosts))


def access_log(work):
    """(host, status, uri, user agent) for each request the server saw."""
    records = []
    with open(os.path.join(work, "access.log")) as log:
        for line in log:
            host, status, rest = line.rstrip("\n").split(" ", 2)
            uri, _, agent = rest[1:-1].partition('" "')
            records.append((host, int(status), uri, agent))
    return records


def processes():
    """{pid: executable path} of the processes in this pid namespace."""
    found = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                found[int(entry)] = os.readlink(f"/proc/{entry}/exe")
            except OSError:
                continue
    return found


def parent_of(pid):
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("PPid:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def web_processes():
    return {pid for pid, exe in processes().items() if exe.endswith("/WebKitWebProcess")}


def maps_of(pid):
    try:
        with open(f"/proc/{pid}/maps") as maps:
            return maps.read()
    except OSError:
        return ""


class App:
    """The real program with its log captured."""

    def __init__(self, exe, work, name, launcher=(), **popen):
        """launcher: a command that ends by exec-ing the program it gets as its last argument,
        so that the process keeps the program's pid."""
        self.log_path = os.path.join(work, name + ".log")
        self._log = open(self.log_path, "w")
        self.process = subprocess.Popen([*launcher, exe], stdout=self._log,
                                        stderr=subprocess.STDOUT, **popen)

    def lines(self):
        with open(self.log_path) as log:
            return log.read().splitlines()

    def wait_for_lines(self, predicate, timeout=30):
        return gui_harness.wait_for(lambda: predicate(self.lines()), timeout=timeout)

    def button(self, name, timeout=20):
        def find():
            app = gui_harness.accessible_app_of(self.process.pid)
            buttons = gui_harness.push_buttons(app, name) if app else []
            return buttons[0] if buttons else None
        return gui_harness.wait_for(find, timeout=timeout)

    def press(self, name):
        """Presses the button once it is enabled; fails the test if it never is."""
        button = self.button(name)
        check(button is not None, f"no '{name}' button")
        check(gui_harness.wait_for(lambda: gui_harness.is_enabled(button), timeout=20),
              f"'{name}' never became enabled")
        button.queryAction().doAction(0)

    def web_view_windows(self, connection):
        return [w for w in gui_harness.mapped_windows_of(connection, self.process.pid)
                if w.get_wm_name() == "WebView"]

    def open_web_view(self, connection):
        """Presses Open WebView: the program's accessible application and its mapped web-view
        window, or None for the window (a failed check) when none maps."""
        self.press("Open WebView")
        windows = gui_harness.wait_for(lambda: self.web_view_windows(connection))
        check(windows, "no WebView window")
        return gui_harness.accessible_app_of(self.process.pid), windows[0] if windows else None

    def quit(self, connection):
        """Closes the main window as the user would and waits for the program to end."""
        from Xlib import error
        for window in gui_harness.mapped_windows_of(connection, self.process.pid):
            try:
                if window.get_wm_name() != "WebView":
                    gui_harness.close_window(connection, window)
            except error.BadWindow:
                # Gone meanwhile, as a page's dialog or a closing window may be.
                continue
        try:
            self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            check(False, "the program did not end when its main window closed")
        self._log.close()


def default_folder_handler(name, command):
    """Makes a desktop entry that runs command (with the folder's address appended) the
    default handler of folders in this session's home."""
    applications = os.path.join(os.environ["XDG_DATA_HOME"], "applications")
    os.makedirs(applications, exist_ok=True)
    with open(os.path.join(applications, name + ".desktop"), "w") as entry:
        entry.write(f"[Desktop Entry]\nType=Application\nName={name}\nNoDisplay=true\n"
                    f"Exec={command} %u\nMimeType=inode/directory;\n")
    with open(os.path.join(os.environ["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as defaults:
        defaults.write(f"[Default Applications]\ninode/directory={name}.desktop\n")


def give_keyboard(app, window):
    """Clicks in the middle of the web-view window and focuses it (there is no window manager
    to do so); returns once the toolkit has taken the window as the active one."""
    import pyatspi
    geometry = window.get_geometry()
    subprocess.run(["xdotool", "mousemove", "--sync", str(geometry.x + geometry.width // 2),
                    str(geometry.y + geometry.height // 2), "click", "1"], check=True)
    subprocess.run(["xdotool", "windowfocus", "--sync", str(window.id)], check=True)

    def active_web_view():
        accessible = gui_harness.accessible_app_of(app.process.pid)
        try:
            return accessible and any(
                frame is not None and frame.name == window.get_wm_name()
                and frame.getState().contains(pyatspi.STATE_ACTIVE)
                for frame in (accessible.getChildAtIndex(index)
                              for index in range(accessible.childCount)))
        except Exception:
            return False
    check(gui_harness.wait_for(active_web_view), "the web-view window never became active")


def close_within(app, connection, window, bound, over):
    """Closes the web-view window as the user would: whether "on close" came within bound."""
    closed = time.monotonic()
    gui_harness.close_window(connection, window)
    logged = app.wait_for_lines(lambda lines: "on close" in lines, timeout=10)
    took = time.monotonic() - closed
    print(f"'on close' {took:.2f} s after the close over {over}", flush=True)
    return logged and took <= bound


def quit_within(app, connection, bound, over):
    """Closes the main window: whether the program ended well within bound."""
    quitting = time.monotonic()
    app.quit(connection)
    took = time.monotonic() - quitting
    print(f"the program ended {took:.2f} s after its main window closed over {over}", flush=True)
    return check(app.process.returncode == 0 and took <= bound,
                 f"status {app.process.returncode} {took:.2f} s after the main window's close")


failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message, flush=True)
    return condition


def finish():
    if failures:
        print(f"{len(failures)} check(s) failed", flush=True)
        sys.exit(1)
    print("all checks passed", flush=True)
    sys.exit(0)


def wait_until_gone(pids, timeout=15):
    return bool(gui_harness.wait_for(lambda: not (pids & set(processes())), timeout=timeout))
