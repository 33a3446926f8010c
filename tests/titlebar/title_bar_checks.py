"""Helpers shared by the title bar's tests under a private X server (Debian's python3)."""

import os
import subprocess
import time

import gui_harness

BAR_ARGS_LINE = b"args: [--tallowmere-title-bar, 3, 40]"
# The scale the program's windows are drawn at: AT-SPI extents are in logical pixels, the
# screen and the pointer in device pixels.
SCALE = int(os.environ.get("GDK_SCALE", "1") or "1")
FRAME_MEMFD = "/memfd:title-bar-frame"


def frame_buffer_sizes(pid):
    """The sizes of the bar's frame buffers open in process pid."""
    sizes = []
    folder = "/proc/%d/fd" % pid
    try:
        entries = os.listdir(folder)
    except OSError:
        return sizes
    for entry in entries:
        try:
            if os.readlink(os.path.join(folder, entry)).startswith(FRAME_MEMFD):
                sizes.append(os.stat(os.path.join(folder, entry)).st_size)
        except OSError:
            continue
    return sizes


def children_of(pid):
    """Pids of the live (not zombie) children of pid."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[1]) == pid and fields[0] != "Z":
            found.append(int(entry))
    return found


def is_running(pid):
    """True while pid exists and is not a zombie."""
    try:
        with open("/proc/%d/stat" % pid) as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def exists(pid):
    """True while pid exists at all, zombie included (a zombie means nobody reaped it)."""
    return os.path.exists("/proc/%d" % pid)


class Log:
    """The program's standard output, collected in a file."""

    def __init__(self, path):
        self.path = path

    def lines(self):
        with open(self.path, "rb") as log:
            return log.read().split(b"\n")

    def count(self, line):
        return self.lines().count(line)

    def wait_for_count(self, line, count, timeout=20):
        return gui_harness.wait_for(lambda: self.count(line) >= count, timeout=timeout)


def live_buttons(app, name):
    """The push buttons named name under app; a bar that has just died may still be listed and
    fail on the way, which counts as not found yet."""
    try:
        return [button for button in gui_harness.push_buttons(app, name)
                if button.getState() is not None]
    except Exception:
        return []


def bar_button(app, name, timeout=20):
    """The bar's push button with that accessible name, as seen from the window's application."""
    found = gui_harness.wait_for(lambda: live_buttons(app, name), timeout=timeout)
    return found[0] if found else None


def has_label(app, text):
    """Whether a label under app reads text (the bar shows the page's title in one)."""
    try:
        import pyatspi
        return bool(pyatspi.utils.findAllDescendants(
            app, lambda node: node.getRoleName() == "label" and node.name == text))
    except Exception:
        return False


def showing_label(app, text):
    """Whether a label under app reads text and is on screen (a notice or an overlay's)."""
    try:
        import pyatspi
        return bool(pyatspi.utils.findAllDescendants(
            app, lambda node: node.getRoleName() == "label" and node.name == text and
            node.getState().contains(pyatspi.STATE_SHOWING)))
    except Exception:
        return False

def wait_enabled(app, name, enabled, timeout=20):
    def probe():
        try:
            buttons = live_buttons(app, name)
            return len(buttons) == 1 and gui_harness.is_enabled(buttons[0]) == enabled
        except Exception:
            return False
    return gui_harness.wait_for(probe, timeout=timeout)


def click_at(env, x, y):
    """A real pointer click (XTest) at (x, y) of the screen."""
    # The pointer first leaves, since waiting for a move to where it already is never ends.
    subprocess.run(["xdotool", "mousemove", "0", "0", "mousemove", "--sync", str(x), str(y),
                    "click", "1"], env=env, check=True)


def click(env, accessible):
    """A real pointer click at the middle of the control."""
    import pyatspi
    extents = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    click_at(env, (extents.x + extents.width // 2) * SCALE,
             (extents.y + extents.height // 2) * SCALE)


class Checks:
    """Collects failed expectations and prints a verdict per step."""

    def __init__(self):
        self.failures = 0
        self.started = time.monotonic()

    def expect(self, condition, what):
        verdict = "ok" if condition else "FAIL"
        print("%-4s %s (%.1f s)" % (verdict, what, time.monotonic() - self.started), flush=True)
        if not condition:
            self.failures += 1
        return condition
