#!/usr/bin/python3
"""Counts the wake-ups of the program's threads while a web-view window rests on a page.

The program runs under a private X server beside the HTTPS landing sandbox, serving bench/site.
Once "Open WebView" has loaded the page and things have settled, every thread of every process
of the program (the main instance, its title bar, the engine's processes) is read from
/proc/PID/task/TID/status at the start and at the end of the window: its
voluntary_ctxt_switches + nonvoluntary_ctxt_switches is how often it ran. Prints each thread
that woke up, by process and thread name, and the total per process.

Usage: TALLOWMERE_LANDING_URL=<the build's LANDING_URL> bench/count_wake_ups.py PROGRAM WORK_FOLDER
       WAKE_UP_SECONDS=30 (default) sets how long the page rests while counted.
"""

import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tests", "webkit"))

import webkit_session as ws  # noqa: E402

SITE = os.path.join(HERE, "site")
SETTLE_SECONDS = 5


def descendants(root):
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            parent = ws.parent_of(int(entry))
            children.setdefault(parent, []).append(int(entry))
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(children.get(pid, []))
    return found


def read(path):
    try:
        with open(path) as text:
            return text.read()
    except OSError:
        return ""


def switches(pids):
    """{(pid, process name, tid, thread name): context switches so far}."""
    counts = {}
    for pid in pids:
        process = read(f"/proc/{pid}/comm").strip()
        try:
            tids = os.listdir(f"/proc/{pid}/task")
        except OSError:
            continue
        for tid in tids:
            status = read(f"/proc/{pid}/task/{tid}/status")
            total = sum(int(line.split()[1]) for line in status.splitlines()
                        if line.startswith(("voluntary_ctxt_switches",
                                            "nonvoluntary_ctxt_switches")))
            name = read(f"/proc/{pid}/task/{tid}/comm").strip()
            counts[(pid, process, int(tid), name)] = total
    return counts


def inside(exe, work):
    ws.gui_harness.reexec_under_session_bus()
    seconds = float(os.environ.get("WAKE_UP_SECONDS", "30"))
    app = ws.App(exe, work, "tallowmere")
    app.press("Open WebView")
    loaded = app.wait_for_lines(lambda lines: any(l.startswith("url: ") for l in lines), 60)
    ws.check(loaded, "the page did not load")
    time.sleep(SETTLE_SECONDS)
    pids = descendants(app.process.pid)
    before = switches(pids)
    time.sleep(seconds)
    after = switches(pids)
    per_process = {}
    print(f"wake-ups over {seconds:g} s with the window resting on the page:")
    for key in sorted(after):
        woke = after[key] - before.get(key, 0)
        pid, process, tid, name = key
        per_process[(pid, process)] = per_process.get((pid, process), 0) + woke
        if woke:
            print(f"  {process}[{pid}] thread {name}[{tid}]: {woke}")
    for (pid, process), woke in sorted(per_process.items()):
        print(f"{process}[{pid}]: {woke} in {seconds:g} s")
    from Xlib import display
    app.quit(display.Display())
    ws.finish()


if __name__ == "__main__":
    ws.main(__file__, SITE, inside)
