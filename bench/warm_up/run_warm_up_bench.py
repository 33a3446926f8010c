#!/usr/bin/python3
"""A press on "Open WebView" cold (as today) beside one after the pointer rested on it, in the
same run: time from the press to the landing page's first request and to its script's report,
and the memory of the program with its engine processes just before the press.

Each round starts the program afresh on a data folder that earlier rounds filled; the press is
the Return key on the focused button both times, so the input path is the same.

Usage: run_warm_up_bench.py <tallowmere> <work folder>
"""

import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tests", "webkit"))
import webkit_session as ws  # noqa: E402
from test_data_persistence import SITE, reports  # noqa: E402

ROUNDS = 5


def descendants(root):
    found, parents = {root}, {pid: ws.parent_of(pid) for pid in ws.processes()}
    grew = True
    while grew:
        grew = False
        for pid, parent in parents.items():
            if parent in found and pid not in found:
                found.add(pid)
                grew = True
    return found


def pss_mb(pids):
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/smaps_rollup") as rollup:
                total += sum(int(line.split()[1]) for line in rollup if line.startswith("Pss:"))
        except OSError:
            continue
    return total / 1024


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True)


def one_press(exe, work, name, warm):
    """(ms to the first url line, ms to the page's report, MB before the press)."""
    app = ws.App(exe, work, name)
    button = app.button("Open WebView")
    ws.gui_harness.wait_for(lambda: ws.gui_harness.is_enabled(button))
    import pyatspi
    # The body's button, the wider of the two.
    box = max((b.queryComponent().getExtents(pyatspi.DESKTOP_COORDS) for b in
               ws.gui_harness.push_buttons(ws.gui_harness.accessible_app_of(app.process.pid),
                                           "Open WebView")),
              key=lambda extents: extents.width)
    if warm:
        xdotool("mousemove", "1919", "1079", "mousemove", "--sync",
                str(box.x + box.width // 2), str(box.y + box.height // 2))
        ws.gui_harness.wait_for(ws.web_processes)
    else:
        # On the window beside the button, so that the key reaches it.
        xdotool("mousemove", "1919", "1079", "mousemove", "--sync", str(box.x - 10),
                str(box.y + box.height // 2))
    time.sleep(2)
    memory = pss_mb(descendants(app.process.pid))
    lines_before, reports_before = len(app.lines()), len(reports(work))
    start = time.monotonic()
    xdotool("key", "Return")
    ws.gui_harness.wait_for(lambda: any(line.startswith("url: ") for line in
                                        app.lines()[lines_before:]), timeout=30, interval=0.005)
    first_url = time.monotonic() - start
    ws.gui_harness.wait_for(lambda: len(reports(work)) > reports_before, timeout=30,
                            interval=0.005)
    report = time.monotonic() - start
    from Xlib import display
    app.quit(display.Display())
    xdotool("mousemove", "1919", "1079")
    return first_url * 1000, report * 1000, memory


def inside(exe, work):
    ws.gui_harness.reexec_under_session_bus()
    # Fills the data folder, which a warm-up needs to be there.
    one_press(exe, work, "setup", warm=False)
    results = {False: [], True: []}
    for round_ in range(ROUNDS):
        for warm in (False, True):
            results[warm].append(one_press(exe, work, f"round{round_}-{int(warm)}", warm))
    print(f"{'median of ' + str(ROUNDS):<18}{'first request ms':>18}{'page script ms':>16}"
          f"{'memory MB':>11}")
    for warm, label in ((False, "cold (as today)"), (True, "after a hover")):
        columns = list(zip(*results[warm]))
        print(f"{label:<18}{statistics.median(columns[0]):>18.0f}"
              f"{statistics.median(columns[1]):>16.0f}{statistics.median(columns[2]):>11.0f}")
    sys.exit(0)


if __name__ == "__main__":
    ws.main(__file__, SITE, inside)
