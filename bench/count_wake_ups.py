#!/usr/bin/python3
"""Counts the wake-ups of the program's threads while a web-view window rests on a page.

The program runs under a private X server beside the HTTPS landing sandbox, serving bench/site.
Once "Open WebView" has loaded the page and things have settled, every thread of every process
of the program (the main instance, its title bar, the engine's processes) is read from
/proc/PID/task/TID/status at the start and at the end of the window: its
voluntary_ctxt_switches + nonvoluntary_ctxt_switches is how often it ran. Then the bare WebKit
program (bench_webkit_bare, beside the program in the build) rests on the same page and is counted
the same way. Prints, per process and per thread name, the program's wake-ups beside the bare
engine's: what the bare engine shows as well is the engine's (or the toolkit's), not ours.

To find what a wake-up is, attach gdb to the resting process with breakpoints on
g_source_set_ready_time and g_source_attach that print the source's name and callback: every
timer of the engine carries a name ("BackgroundProcessResponsivenessTimer::...", "[WebKit] ..."),
and a callback of ours resolves to a symbol in the program or its engine module.

Usage: TALLOWMERE_LANDING_URL=<the build's LANDING_URL> bench/count_wake_ups.py PROGRAM WORK_FOLDER
       WAKE_UP_SECONDS=30 (default) sets how long the page rests while counted;
       WAKE_UP_BARE=<path> names the bare WebKit program where it is not beside the program.
"""

import os
import subprocess
import sys
import time
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tests", "webkit"))

import webkit_session as ws  # noqa: E402

SITE = os.path.join(HERE, "site")
# Past the probes (2 s after the window opens); bench/run waits as long.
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


def role(pid, root, process):
    """The process as both programs have it: their main process, or the engine's by name."""
    return "main process" if pid == root else process


def count(root, seconds):
    """{(role, thread): wake-ups} of root and its descendants over `seconds` from now."""
    pids = descendants(root)
    before = switches(pids)
    time.sleep(seconds)
    after = switches(pids)
    woke = {}
    for key, total in after.items():
        pid, process, tid, name = key
        thread = "main thread" if pid == tid else name
        for where in ((role(pid, root, process), ""), (role(pid, root, process), thread)):
            woke[where] = woke.get(where, 0) + total - before.get(key, 0)
    return woke


def landing_loads(work):
    return sum(1 for record in ws.access_log(work) if record[2] == urllib.parse.urlsplit(ws.LANDING.url).path)


def bare_program(exe):
    beside = os.path.join(os.path.dirname(os.path.dirname(exe)), "bench", "bench_webkit_bare")
    return os.environ.get("WAKE_UP_BARE", beside)


def count_bare(bare, work, seconds):
    """The bare WebKit program's wake-ups on the same page, or None where it is missing."""
    if not os.access(bare, os.X_OK):
        print(f"no bare WebKit program at {bare}: the program is shown alone")
        return None
    loads = landing_loads(work)
    with open(os.path.join(work, "bare.log"), "w") as log:
        process = subprocess.Popen([bare, ws.LANDING.url], stdout=log, stderr=subprocess.STDOUT)
    try:
        ws.check(ws.gui_harness.wait_for(lambda: landing_loads(work) > loads, timeout=60),
                 "the bare WebKit program did not load the page")
        time.sleep(SETTLE_SECONDS)
        return count(process.pid, seconds)
    finally:
        process.kill()
        process.wait()


def inside(exe, work):
    ws.gui_harness.reexec_under_session_bus()
    seconds = float(os.environ.get("WAKE_UP_SECONDS", "30"))
    app = ws.App(exe, work, "tallowmere")
    app.press("Open WebView")
    loaded = app.wait_for_lines(lambda lines: any(l.startswith("url: ") for l in lines), 60)
    ws.check(loaded, "the page did not load")
    time.sleep(SETTLE_SECONDS)
    ours = count(app.process.pid, seconds)
    from Xlib import display
    app.quit(display.Display())
    bare = count_bare(bare_program(exe), work, seconds)
    print(f"wake-ups over {seconds:g} s with the window resting on the page "
          f"(program | bare WebKit; - where the bare program has no such thread):")
    for key in sorted(set(ours) | set(bare or {})):
        mine, theirs = ours.get(key, 0), (bare or {}).get(key)
        if not mine and not theirs:
            continue
        label = key[0] if not key[1] else f"  {key[1]}"
        print(f"  {label:<32} {mine:>6} | {'-' if theirs is None else theirs:>6}")
    ws.finish()


if __name__ == "__main__":
    ws.main(__file__, SITE, inside)
