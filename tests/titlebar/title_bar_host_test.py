#!/usr/bin/python3
"""The title bar's host and its instance, with a stand-in window, under a private X server.

The stand-in window (title_bar_test_host) hosts the bar like the web-view window does and logs
the commands it receives; lines on its standard input push states ("width N" resizes it).
Checks: one instance with a whole args line; the buttons are reachable through AT-SPI in the window and follow the pushed
state; pointer clicks reach the window as commands; an empty datagram from the bar is skipped
without losing the next command or the instance; a killed instance is reaped and replaced,
at most 3 times in quick succession, and the window goes on; dropping the host ends the
instance; killing the window's process ends the instance too. A bar started on request: none
runs before, the band meanwhile has the colour the bar's background then has, and the bar
appears with the state pushed before it started. The page's title is set apart from the host by
a separator. The zoom level shows while it is not 100 %, and a click on it asks the window to
reset it. At 360 pixels the host, with its port, keeps its whole width and the title gives way.
The bar hands its pixels over in shared buffers at the window's scale (run again
with GDK_SCALE=2) and has no window of its own; the window shows its tooltips; pointer and keys
fed to the band as GDK would reach its buttons, and the keyboard enters and leaves the bar at
either end without wrapping; malformed buffers, frames and descriptors from the bar are refused
with one line each and leave no descriptor behind.

Usage: title_bar_host_test.py <path of title_bar_test_host>
"""

import collections
import ctypes
import os
import signal
import socket
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, HERE)
import gui_harness  # noqa: E402
from title_bar_checks import (BAR_ARGS_LINE, SCALE, Checks, Log, bar_button,  # noqa: E402
                              children_of, click, exists, frame_buffer_sizes, has_label,
                              is_running, wait_enabled)

GONE_TIMEOUT = 5
SYS_PIDFD_GETFD = 438
BAR_CHANNEL_FD = 3  # as BAR_ARGS_LINE says


class Host:
    def __init__(self, executable, env, root, args=()):
        self.log = Log(os.path.join(root, "stdout-%d" % time.monotonic_ns()))
        self.errors = Log(self.log.path + ".err")
        self.fences = 0
        with open(self.log.path, "wb") as out, open(self.errors.path, "wb") as err:
            self.process = subprocess.Popen([executable, *args], env=env,
                                            stdin=subprocess.PIPE, stdout=out, stderr=err)

    def send(self, line):
        self.process.stdin.write(line.encode() + b"\n")
        self.process.stdin.flush()

    def bars(self):
        return children_of(self.process.pid)

    def handled_input(self):
        """Returns once the host has handled every line sent before: it answers a line it does
        not know in its log, in order."""
        self.fences += 1
        marker = "fence %d" % self.fences
        self.send(marker)
        return self.log.wait_for_count(b"test host: unknown input " + marker.encode(), 1)

    def wait_for_one_bar(self, other_than=()):
        found = gui_harness.wait_for(
            lambda: [p for p in self.bars() if p not in other_than] or None, timeout=20)
        return found[0] if found and len(found) == 1 else None

    def end(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()


GLYPH_BLOCK = 24 * SCALE  # pixels around a 16-pixel glyph
GLYPH_INK = 64  # luminance away from the block's background that counts as the glyph's


def glyph_mask(connection, accessible):
    """Which pixels of the block around the accessible's centre are ink, as rows of booleans."""
    import pyatspi
    from Xlib import X
    extents = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    left = (extents.x + extents.width // 2) * SCALE - GLYPH_BLOCK // 2
    top = (extents.y + extents.height // 2) * SCALE - GLYPH_BLOCK // 2
    raw = connection.screen().root.get_image(left, top, GLYPH_BLOCK, GLYPH_BLOCK, X.ZPixmap,
                                             0xffffffff).data
    pixels = [tuple(raw[i:i + 3]) for i in range(0, len(raw), 4)]
    background = collections.Counter(pixels).most_common(1)[0][0]

    def luminance(pixel):
        blue, green, red = pixel
        return 0.114 * blue + 0.587 * green + 0.299 * red
    ink = [abs(luminance(p) - luminance(background)) > GLYPH_INK for p in pixels]
    return [ink[row * GLYPH_BLOCK:(row + 1) * GLYPH_BLOCK] for row in range(GLYPH_BLOCK)]


def glyph_difference(a, b):
    """Share of the two glyphs' ink that differs, at the best of small shifts: 0 for one glyph
    drawn twice, wherever each was centred."""
    best = 1.0
    for dy in range(-2 * SCALE, 2 * SCALE + 1):
        for dx in range(-2 * SCALE, 2 * SCALE + 1):
            differ = either = 0
            for y in range(GLYPH_BLOCK):
                for x in range(GLYPH_BLOCK):
                    inside = 0 <= y + dy < GLYPH_BLOCK and 0 <= x + dx < GLYPH_BLOCK
                    pa, pb = a[y][x], inside and b[y + dy][x + dx]
                    differ += pa != pb
                    either += pa or pb
            best = min(best, differ / max(either, 1))
    return best


def ink_of(mask):
    return sum(sum(row) for row in mask)


def check_buttons_and_commands(checks, host, env):
    from Xlib import display
    connection = display.Display(env["DISPLAY"])
    app = gui_harness.wait_for(lambda: gui_harness.accessible_app_of(host.process.pid))
    if not checks.expect(app is not None, "the window is on the accessibility bus"):
        return
    back = bar_button(app, "Back")
    forward = bar_button(app, "Forward")
    reload = bar_button(app, "Reload")
    if not checks.expect(back and forward and reload,
                         "Back, Forward and Reload are found in the window through AT-SPI"):
        return
    checks.expect(not gui_harness.is_enabled(back) and not gui_harness.is_enabled(forward),
                  "back and forward start disabled")
    import pyatspi
    close_glyph = pyatspi.utils.findDescendant(app, lambda node: node.name == "Close glyph")
    close = close_glyph and glyph_mask(connection, close_glyph)
    reload_glyph = glyph_mask(connection, reload)

    host.send("state 1 0 0 Second page")
    checks.expect(wait_enabled(app, "Back", True) and wait_enabled(app, "Forward", False),
                  "back follows the page's history, forward stays disabled")
    click(env, bar_button(app, "Back"))
    checks.expect(host.log.wait_for_count(b"command: back", 1), "a click on back reaches the window")

    host.send("state 1 1 1 Slow page")
    stop = bar_button(app, "Stop")
    checks.expect(stop is not None and not gui_harness.push_buttons(app, "Reload"),
                  "while loading the third button is Stop")
    if stop is not None and close:
        time.sleep(0.3)  # the bar's next frame
        stop_glyph = glyph_mask(connection, stop)
        checks.expect(ink_of(close) > 10 and ink_of(stop_glyph) > 10 and
                      glyph_difference(close, close) == 0, "the glyphs are found on screen")
        checks.expect(glyph_difference(stop_glyph, reload_glyph) > 0.25,
                      "the stop button's glyph is not the reload button's")
        checks.expect(glyph_difference(stop_glyph, close) > 0.25,
                      "the stop button's glyph is not a window's close button's")
    checks.expect(wait_enabled(app, "Forward", True), "forward follows the page's history")
    if stop is not None:
        click(env, stop)
        checks.expect(host.log.wait_for_count(b"command: stop", 1),
                      "a click on stop reaches the window")

    host.send("state 0 1 0 Slow page")
    reload = bar_button(app, "Reload")
    checks.expect(reload is not None and wait_enabled(app, "Back", False),
                  "once loaded the third button is Reload again")
    if reload is not None:
        click(env, reload)
        checks.expect(host.log.wait_for_count(b"command: reload", 1),
                      "a click on reload reaches the window")
    click(env, bar_button(app, "Forward"))
    checks.expect(host.log.wait_for_count(b"command: forward", 1),
                  "a click on forward reaches the window")
    # The disabled back button sends nothing.
    click(env, bar_button(app, "Back"))
    time.sleep(0.3)
    checks.expect(host.log.count(b"command: back") == 1, "a disabled back sends nothing")


def showing_extents(app, predicate):
    """The screen extents of the nodes under app that match and are on screen."""
    import pyatspi
    try:
        return [node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                for node in pyatspi.utils.findAllDescendants(app, predicate)
                if node.getState().contains(pyatspi.STATE_SHOWING)]
    except Exception:
        return []


def is_upright_line(node):
    """A vertical separator: the bar's own line along its bottom edge is not one."""
    import pyatspi
    return node.getRoleName() == "separator" and node.getState().contains(pyatspi.STATE_VERTICAL)


def check_title_set_apart(checks, host):
    """A title that imitates a site is set apart from the site's host by a separator line,
    which goes with the title."""
    app = gui_harness.wait_for(lambda: gui_harness.accessible_app_of(host.process.pid))
    if not checks.expect(app is not None, "the window is on the accessibility bus"):
        return
    host.send("site secure shop.test https://shop.test/")
    host.send("state 0 0 0 bank.example - Secure")

    def parts():
        found = [showing_extents(app, lambda node: node.getRoleName() == "label" and
                                 node.name == "shop.test"),
                 showing_extents(app, is_upright_line),
                 showing_extents(app, lambda node: node.getRoleName() == "label" and
                                 node.name == "bank.example - Secure")]
        return found if all(len(part) == 1 for part in found) else None

    shown = gui_harness.wait_for(parts)
    checks.expect(shown is not None, "the host, one separator and the title show in the bar")
    if shown:
        (site,), (line,), (title,) = shown
        checks.expect(site.x + site.width <= line.x and line.x + line.width <= title.x,
                      "the separator stands between the host and the title")
    host.send("state 0 0 0 ")
    checks.expect(gui_harness.wait_for(lambda: not showing_extents(app, is_upright_line)),
        "without a title, no separator shows")


def check_zoom_level(checks, host, env):
    """The level shows as a button while it is not 100 %; a click asks the window to reset."""
    app = gui_harness.wait_for(lambda: gui_harness.accessible_app_of(host.process.pid))
    if not checks.expect(app is not None, "the window is on the accessibility bus"):
        return
    def level_shows(name):
        return showing_extents(app, lambda node: node.getRoleName() == "push button" and
                               node.name == name)

    checks.expect(not level_shows("Zoom 100 %"), "no zoom level shows at first")
    host.send("zoom 110")
    level = bar_button(app, "Zoom 110 %", timeout=10)
    if not checks.expect(level is not None, "the bar shows a zoom of 110 %"):
        return
    checks.expect("Ctrl+0" in level.description,
                  "the zoom level's tooltip names Ctrl+0: %r" % level.description)
    checks.expect(gui_harness.wait_for(lambda: any(box.x >= 0 and box.width > 0
                                                   for box in level_shows("Zoom 110 %"))),
                  "the zoom level shows on screen")
    click(env, level)
    checks.expect(host.log.wait_for_count(b"command: zoom-reset", 1),
                  "a click on the zoom level asks the window to reset it")
    host.send("zoom 100")
    checks.expect(gui_harness.wait_for(lambda: not level_shows("Zoom 110 %") and
                                       not level_shows("Zoom 100 %")),
                  "at 100 % the zoom level goes")


WINDOW_CONTROLS = ("Minimize", "Maximize", "Restore", "Close")


def check_narrow_window(checks, host):
    """At 360 pixels the host, port and all, is as wide as in a wide window; the title, however
    short, gives way."""
    app = gui_harness.wait_for(lambda: gui_harness.accessible_app_of(host.process.pid))
    if not checks.expect(app is not None, "the window is on the accessibility bus"):
        return
    site_host = "shop.example:8443"
    title = "Your basket"
    host.send("site secure %s https://%s/basket" % (site_host, site_host))
    host.send("state 0 0 0 " + title)

    def labels():
        found = [showing_extents(app, lambda node: node.getRoleName() == "label" and
                                 node.name == name) for name in (site_host, title)]
        return [part[0] for part in found] if all(len(p) == 1 for p in found) else None

    def resized(width):
        """The host's and the title's extents once the window is that wide."""
        last = []

        def laid_out():
            # The title reaches the window's controls (or the bar's end without them), short of
            # its margin, once the bar has the width; and the same twice running, since the
            # labels' names change before their frame is laid out.
            found = labels()
            controls = showing_extents(app, lambda node: node.getRoleName() == "push button" and
                                       node.name in WINDOW_CONTROLS)
            end = min([box.x for box in controls] + [width])
            if not found or abs(found[1].x + found[1].width - end) > 16:
                return None
            sizes = [(box.x, box.width) for box in found]
            steady = last == [sizes]
            last[:] = [sizes]
            return found if steady else None
        host.send("width %d" % width)
        shown = gui_harness.wait_for(laid_out, timeout=10)
        return [box.width for box in shown] if shown else None

    wide = resized(900)
    narrow = resized(360)
    checks.expect(wide and narrow and narrow[0] == wide[0],
                  "at 360 pixels the host keeps its whole width: %r, %r" % (wide, narrow))
    checks.expect(wide and narrow and narrow[1] < wide[1],
                  "at 360 pixels the title gives way: %r, %r" % (wide, narrow))
    host.send("width 640")


def focused_buttons(app):
    import pyatspi
    try:
        return [node.name for node in pyatspi.utils.findAllDescendants(
            app, lambda node: node.getRoleName() == "push button" and
            node.getState().contains(pyatspi.STATE_FOCUSED))]
    except Exception:
        return None


def wait_focused_only(app, name):
    return gui_harness.wait_for(lambda: focused_buttons(app) == [name], timeout=10)


def in_band(app, name):
    """The middle of the bar's button, in the band's own coordinates."""
    import pyatspi
    button = bar_button(app, name)
    # The bar's own window, drawn where the band is.
    bar = button
    while bar is not None and bar.getRoleName() != "frame":
        bar = bar.parent
    if bar is None:
        return None
    outer = bar.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    inner = button.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return (inner.x - outer.x + inner.width // 2, inner.y - outer.y + inner.height // 2)


def check_input_commands(checks, host):
    """Input fed to the band's widget as GDK delivers it reaches the bar's buttons: a click
    clicks once, a press dragged out and released clicks nothing; the keyboard enters the bar
    at either end and leaves it at either end, without wrapping."""
    app = gui_harness.wait_for(lambda: gui_harness.accessible_app_of(host.process.pid))
    host.send("state 1 1 0 Input")
    if not checks.expect(app and wait_enabled(app, "Back", True) and
                         wait_enabled(app, "Forward", True), "the bar shows Back enabled"):
        return
    back = in_band(app, "Back")
    backs = host.log.count(b"command: back")
    for line in ("pointer enter %d %d" % back, "pointer motion %d %d" % back,
                 "pointer press %d %d" % back, "pointer release %d %d" % back):
        host.send(line)
    checks.expect(host.log.wait_for_count(b"command: back", backs + 1),
                  "a click fed to the band clicks the button under it")
    host.send("pointer press %d %d" % back)
    host.send("pointer motion 600 20")
    host.send("pointer release 600 20")
    host.send("pointer leave 600 60")
    host.handled_input()
    time.sleep(0.5)
    checks.expect(host.log.count(b"command: back") == backs + 1,
                  "a press dragged off the button and released there clicks nothing")

    host.send("activate")
    host.send("focus first")
    checks.expect(wait_focused_only(app, "Back"), "the keyboard enters the bar at its first button")
    host.send("key Tab")
    checks.expect(wait_focused_only(app, "Forward"), "Tab moves on within the bar")
    host.send("key Tab")
    host.send("key Tab")
    checks.expect(wait_focused_only(app, "Page"),
                  "Tab past the last button leaves the bar for the window's next control")
    host.send("key Tab", )
    host.send("key Tab shift")
    checks.expect(wait_focused_only(app, "Page"),
                  "Shift+Tab comes back to it from wherever Tab went")
    host.send("key Tab shift")
    checks.expect(wait_focused_only(app, "Reload"), "Shift+Tab enters the bar at its last button")
    reloads = host.log.count(b"command: reload")
    host.send("key Return")
    checks.expect(host.log.wait_for_count(b"command: reload", reloads + 1),
                  "Return on the focused button clicks it")
    host.send("key Tab shift")
    host.send("key Tab shift")
    host.send("key Tab shift")
    checks.expect(wait_focused_only(app, "Page"),
                  "Shift+Tab before the first button leaves the bar, without wrapping into it")
    host.send("state 0 1 0 Slow page")  # as the checks before left it


def check_forged_buffers(checks, host):
    """What the bar may send is untrusted: each malformed message is refused with one line,
    the window keeps no descriptor of it and goes on."""
    bar = host.wait_for_one_bar()
    before = len(os.listdir("/proc/%d/fd" % host.process.pid))
    unsealed = os.memfd_create("forged", os.MFD_CLOEXEC | os.MFD_ALLOW_SEALING)
    os.ftruncate(unsealed, 1 << 20)
    sealed_short = os.memfd_create("forged", os.MFD_CLOEXEC | os.MFD_ALLOW_SEALING)
    import fcntl
    fcntl.fcntl(sealed_short, fcntl.F_ADD_SEALS,
                fcntl.F_SEAL_SHRINK | fcntl.F_SEAL_GROW | fcntl.F_SEAL_SEAL)
    cases = [
        ("an unsealed buffer", b"buffer 900 10 10 40 1", [unsealed]),
        ("a buffer shorter than its picture", b"buffer 901 10 10 40 1", [sealed_short]),
        ("a datagram with more than one descriptor", b"buffer 902 10 10 40 1",
         [unsealed, sealed_short]),
        ("a descriptor on a message that takes none", b"back", [unsealed]),
        ("a buffer without its descriptor", b"buffer 903 10 10 40 1", []),
        ("a frame of an unknown buffer", b"frame 999 0 0 1 1", []),
        ("an over-long datagram", b"x" * 5000, []),
    ]
    backs = host.log.count(b"command: back")
    send_as_bar(bar, [(datagram, fds) for _, datagram, fds in cases] + [(b"back", [])])
    checks.expect(host.log.wait_for_count(b"command: back", backs + 1) and
                  host.log.count(b"command: back") == backs + 1,
                  "after forged messages the window still takes the bar's commands, and a "
                  "command that came with a descriptor is not obeyed")
    for reason, _, _ in cases:
        checks.expect(host.errors.count(b"title bar: refused " + reason.encode()) == 1,
                      "refused with one line: " + reason)
    os.close(unsealed)
    os.close(sealed_short)
    checks.expect(len(os.listdir("/proc/%d/fd" % host.process.pid)) == before,
                  "the window keeps no descriptor of the refused messages")
    checks.expect(host.bars() == [bar], "forged messages neither end nor replace the bar")


def send_as_bar(bar, datagrams):
    """Sends datagrams (each alone, or with descriptors) on the bar's own end of its channel,
    borrowed from the bar process."""
    pidfd = os.pidfd_open(bar)
    try:
        libc = ctypes.CDLL(None, use_errno=True)
        fd = libc.syscall(SYS_PIDFD_GETFD, pidfd, BAR_CHANNEL_FD, 0)
        if fd < 0:
            raise OSError(ctypes.get_errno(), "pidfd_getfd")
    finally:
        os.close(pidfd)
    with socket.socket(fileno=fd) as channel:
        for datagram in datagrams:
            if isinstance(datagram, tuple):
                socket.send_fds(channel, [datagram[0]], datagram[1])
            else:
                channel.send(datagram)


def check_frames_without_windows(checks, host, connection):
    """The bar draws into buffers it hands over, at the window's scale, has no window of its
    own on the display, nor one inside the window's, and does no work while nothing changes."""
    bar = host.wait_for_one_bar()
    window = host_window(connection, host.process.pid)
    sizes = bar and gui_harness.wait_for(lambda: frame_buffer_sizes(bar))
    if not checks.expect(window is not None and sizes, "the bar hands over its frame buffers"):
        return
    width = window.get_geometry().width  # device pixels
    expected = width * 4 * 40 * SCALE
    checks.expect(len(sizes) <= 3 and all(size == expected for size in sizes),
                  "at scale %d each buffer is %d by %d pixels (%s bytes, %d expected)"
                  % (SCALE, width, 40 * SCALE, sizes, expected))
    checks.expect(only_leader_windows(connection, bar),
                  "the bar process has no window on the display to draw in")

    def cpu_ticks():
        with open("/proc/%d/stat" % bar) as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])  # utime, stime
    time.sleep(1)  # the last state's frame
    before = cpu_ticks()
    time.sleep(2)
    checks.expect(cpu_ticks() - before <= 2, "the bar does no work while nothing changes")
    checks.expect(not any(child.query_tree().children
                          for child in window.query_tree().children),
                  "nothing is embedded in the window's own")


def only_leader_windows(connection, pid):
    """GDK makes an input-only client leader on opening the display, never mapped: nothing
    else may be the bar's."""
    from Xlib import X
    return all(window.get_attributes().win_class == X.InputOnly and
               window.get_attributes().map_state == X.IsUnmapped
               for window in gui_harness.windows_of(connection, pid))


def check_tooltips(checks, host, env, connection):
    """The bar's tooltips are shown by the window, over the hovered button."""
    import pyatspi
    app = gui_harness.wait_for(lambda: gui_harness.accessible_app_of(host.process.pid))
    forward = app and bar_button(app, "Forward")
    if not checks.expect(forward is not None, "the bar's Forward is found"):
        return
    extents = forward.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    subprocess.run(["xdotool", "mousemove", "0", "300", "mousemove", "--sync",
                    str((extents.x + extents.width // 2) * SCALE),
                    str((extents.y + extents.height // 2) * SCALE)], env=env, check=True)
    # Tooltip windows are not on the accessibility bus: the window's second mapped window,
    # just below the button, is the tooltip.
    bottom = (extents.y + extents.height) * SCALE

    def tooltip():
        for window in gui_harness.mapped_windows_of(connection, host.process.pid):
            if window.get_wm_name() == "TitleBarTestHost":
                continue
            # The root's origin in the window's coordinates: minus the window's place.
            origin = window.translate_coords(window.query_tree().root, 0, 0)
            if 0 <= -origin.y - bottom <= 40 * SCALE:
                return window
        return None
    checks.expect(gui_harness.wait_for(tooltip),
                  "hovering a button shows its tooltip, in a window of the window's process")
    checks.expect(only_leader_windows(connection, host.wait_for_one_bar()),
                  "the bar shows no tooltip window of its own")
    subprocess.run(["xdotool", "mousemove", "0", "300"], env=env, check=True)


def check_empty_datagram(checks, host):
    bar = host.wait_for_one_bar()
    backs = host.log.count(b"command: back")
    send_as_bar(bar, [b"", b"back"])
    checks.expect(host.log.wait_for_count(b"command: back", backs + 1),
                  "a command right after an empty datagram reaches the window")
    time.sleep(0.5)
    checks.expect(host.bars() == [bar] and host.log.count(BAR_ARGS_LINE) == 1,
                  "an empty datagram neither ends nor replaces the instance")


def check_restarts(checks, host):
    bar = host.wait_for_one_bar()
    for round_number in range(1, 4):
        os.kill(bar, signal.SIGKILL)
        successor = host.wait_for_one_bar(other_than=(bar,))
        checks.expect(successor is not None and gui_harness.wait_for(
            lambda: not exists(bar), timeout=GONE_TIMEOUT),
            "killed instance %d is reaped and replaced" % round_number)
        if successor is None:
            return
        checks.expect(host.log.wait_for_count(BAR_ARGS_LINE, round_number + 1),
                      "its successor logs its args line")
        if round_number == 1:
            app = gui_harness.accessible_app_of(host.process.pid)
            checks.expect(wait_enabled(app, "Forward", True) and wait_enabled(app, "Back", False),
                          "the successor is embedded and shows the page's current state")
        bar = successor
    os.kill(bar, signal.SIGKILL)
    time.sleep(1.5)
    checks.expect(not host.bars() and not exists(bar),
                  "a fourth death within 10 s is reaped but not replaced")
    host.send("state 1 1 1 Still here")
    checks.expect(host.handled_input() and host.process.poll() is None,
                  "the window goes on without its bar")


def host_window(connection, pid):
    """The stand-in window (a tooltip of it is another window of the process)."""
    windows = [window for window in gui_harness.mapped_windows_of(connection, pid)
               if window.get_wm_name() == "TitleBarTestHost"]
    return windows[0] if len(windows) == 1 else None


def band_pixel(connection, pid):
    """The colour near the band's trailing end, where the bar draws nothing but its background."""
    from Xlib import X
    window = host_window(connection, pid)
    if window is None:
        return None
    windows = [window]
    try:
        width = windows[0].get_geometry().width
        raw = windows[0].get_image(width - 3, 12, 1, 1, X.ZPixmap, 0xffffffff).data
    except Exception:
        return None  # not viewable yet
    return tuple(raw[:3])


def drawn_band_pixel(connection, pid):
    """The band's pixel once the window has drawn: a mapped window shows black until its first
    frame, which a loaded machine can delay."""
    pixel = band_pixel(connection, pid)
    return pixel if pixel not in (None, (0, 0, 0)) else None


def check_started_on_request(checks, executable, env, root, connection):
    host = Host(executable, env, root, ["--start-on-request"])
    try:
        before = gui_harness.wait_for(lambda: drawn_band_pixel(connection, host.process.pid))
        host.send("state 1 0 0 Pushed before start")
        # A bar the state started would be a child by the time the host has handled it.
        host.handled_input()
        checks.expect(before is not None and not host.bars(), "no bar runs before it is started")
        host.send("start")
        app = gui_harness.wait_for(lambda: gui_harness.accessible_app_of(host.process.pid))
        back = app and bar_button(app, "Back")
        # No waiting here: the first state the bar shows must be the window's current one.
        checks.expect(back is not None and gui_harness.is_enabled(back) and
                      has_label(app, "Pushed before start"),
                      "the bar appears with the state pushed before it started")
        # Shown once the bar has handed over its buffers.
        bar = host.wait_for_one_bar()
        embedded = bar and gui_harness.wait_for(lambda: frame_buffer_sizes(bar))
        time.sleep(0.5)
        after = band_pixel(connection, host.process.pid)
        checks.expect(embedded and after is not None and before == after,
                      "the band had the bar's background colour before the bar came "
                      "(%s, then %s)" % (before, after))
    finally:
        host.end()


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    gui_harness.reexec_under_session_bus()
    executable = sys.argv[1]
    checks = Checks()
    with gui_harness.Xvfb(screen="%dx%dx24" % (1024 * SCALE, 768 * SCALE)) as xvfb, \
            tempfile.TemporaryDirectory(prefix="tallowmere-titlebar-") as root:
        env = gui_harness.fresh_environment(root, xvfb.display_name)

        host = Host(executable, env, root)
        try:
            bar = host.wait_for_one_bar()
            checks.expect(bar is not None, "the window starts one title-bar instance")
            checks.expect(host.log.wait_for_count(BAR_ARGS_LINE, 1) and
                          host.log.count(BAR_ARGS_LINE) == 1 and host.log.lines()[0] == b"args: []",
                          "the instance's args line appears whole, once")
            check_title_set_apart(checks, host)
            check_zoom_level(checks, host, env)
            check_narrow_window(checks, host)
            check_frames_without_windows(checks, host, xvfb.connect())
            check_buttons_and_commands(checks, host, env)
            check_tooltips(checks, host, env, xvfb.connect())
            check_input_commands(checks, host)
            check_forged_buffers(checks, host)
            check_empty_datagram(checks, host)
            check_restarts(checks, host)
        finally:
            host.end()

        host = Host(executable, env, root)
        try:
            bar = host.wait_for_one_bar()
            host.send("close")
            checks.expect(bar is not None and gui_harness.wait_for(
                lambda: not exists(bar), timeout=GONE_TIMEOUT),
                "dropping the host ends the instance and reaps it")
            checks.expect(host.process.poll() is None and not host.bars(),
                          "the window stays, with no instance")
        finally:
            host.end()

        check_started_on_request(checks, executable, env, root, xvfb.connect())

        host = Host(executable, env, root)
        try:
            bar = host.wait_for_one_bar()
            host.process.kill()
            host.process.wait()
            checks.expect(bar is not None and gui_harness.wait_for(
                lambda: not is_running(bar), timeout=GONE_TIMEOUT),
                "killing the window's process with SIGKILL ends the instance")
        finally:
            host.end()

    print("%d failed" % checks.failures)
    sys.exit(1 if checks.failures else 0)


if __name__ == "__main__":
    main()
