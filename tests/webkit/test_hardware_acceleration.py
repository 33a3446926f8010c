#!/usr/bin/python3
"""Hardware acceleration: the engine draws without it where the machine has no GPU (no DRM
render node that opens), TALLOWMERE_HARDWARE_ACCELERATION=on|off forces either way, and any
other value is reported and left to detection.

What shows it from outside: with acceleration, the page process runs the engine's threaded
compositor (and, without a GPU, software GL's threads); without, it has no compositor thread.

Usage: test_hardware_acceleration.py <tallowmere executable> <work folder>
"""

import glob
import os

import webkit_session as ws
from webkit_session import check

SITE = os.path.join(ws.SUPPORT, "landing", "site")
VARIABLE = "TALLOWMERE_HARDWARE_ACCELERATION"
ERROR = f"{VARIABLE} must be 'on' or 'off', not 'bogus'"


def gpu_here():
    for node in glob.glob("/dev/dri/renderD*"):
        try:
            os.close(os.open(node, os.O_RDWR | os.O_CLOEXEC))
            return True
        except OSError:
            continue
    return False


def compositing(pid):
    try:
        threads = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return False
    for thread in threads:
        try:
            with open(f"/proc/{pid}/task/{thread}/comm") as comm:
                if "Compositor" in comm.read():
                    return True
        except OSError:
            continue
    return False


def inside(exe, work):
    from Xlib import display
    ws.gui_harness.reexec_under_session_bus()
    connection = display.Display()
    detected = gpu_here()
    print(f"a GPU render node opens here: {detected}", flush=True)
    cases = [("off", False, False), ("on", True, False), (None, detected, False),
             ("bogus", detected, True)]
    for value, accelerated, reported in cases:
        env = {key: item for key, item in os.environ.items() if key != VARIABLE}
        if value is not None:
            env[VARIABLE] = value
        app = ws.App(exe, work, f"tallowmere-{value}", env=env)
        app.press("Open WebView")
        # The probes run once the page has loaded and been drawn.
        check(app.wait_for_lines(lambda lines: sum(
            line.startswith("evaluateJavaScript") for line in lines) >= 6),
            f"{value}: the landing page never ran its probes")
        pages = ws.web_processes()
        check(len(pages) == 1, f"{value}: expected one page process, found {len(pages)}")
        check(any(compositing(pid) for pid in pages) == accelerated,
              f"{value}: expected the page {'with' if accelerated else 'without'} acceleration")
        check((ERROR in "\n".join(app.lines())) == reported,
              f"{value}: the invalid value was {'not ' if reported else ''}reported")
        app.quit(connection)
        ws.wait_until_gone(pages)
    ws.finish()


if __name__ == "__main__":
    ws.main(__file__, SITE, inside)
