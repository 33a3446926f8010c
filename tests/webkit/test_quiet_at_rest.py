#!/usr/bin/python3
"""A web-view window resting on its page leaves the engine nothing to check on.

The engine checks on a page process that shows no page, from 20 s after the page was made on:
a message to the page process and its answer, which the main process's IPC thread
("ReceiveQueue") receives. A view that shows before its page has a process leaves that process
counted as showing nothing. Here a cold press opens the window; from 14 s to 26 s after the
page was made (the probes' answers are in long before), that thread must not run at all.

Usage: test_quiet_at_rest.py <tallowmere executable> <work folder>
"""

import os
import time

import webkit_session as ws
from webkit_session import check
from test_press_order import SITE, marks, nth, reports

QUIET_FROM, QUIET_UNTIL = 14, 26


def receive_switches(pid):
    """Context switches so far of the process's IPC threads."""
    total = 0
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/comm") as comm:
                if comm.read().strip() != "ReceiveQueue":
                    continue
            with open(f"/proc/{pid}/task/{tid}/status") as status:
                total += sum(int(line.split()[1]) for line in status
                             if line.startswith(("voluntary_ctxt_switches",
                                                 "nonvoluntary_ctxt_switches")))
        except OSError:
            continue
    return total


def inside(exe, work):
    ws.gui_harness.reexec_under_session_bus()
    timeline = os.path.join(work, "timeline")
    app = ws.App(exe, work, "tallowmere", env=dict(os.environ, TALLOWMERE_TIMELINE=timeline))
    app.press("Open WebView")
    loaded = ws.gui_harness.wait_for(lambda: reports(work), timeout=60)
    made = nth(marks(timeline), "view", 0)
    if check(loaded and made is not None, "the page loaded in a view of its own"):
        time.sleep(max(0.0, made + QUIET_FROM - time.time()))
        before = receive_switches(app.process.pid)
        time.sleep(max(0.0, made + QUIET_UNTIL - time.time()))
        woke = receive_switches(app.process.pid) - before
        print(f"the main process's IPC thread ran {woke} times from {QUIET_FROM} s to "
              f"{QUIET_UNTIL} s after the page was made", flush=True)
        check(woke == 0, "nothing passed between the engine's processes at rest")
    from Xlib import display
    app.quit(display.Display())
    ws.finish()


if __name__ == "__main__":
    ws.main(__file__, SITE, inside)
