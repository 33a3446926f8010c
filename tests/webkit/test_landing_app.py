#!/usr/bin/python3
"""The real program opens the landing page through the WebKit facility.

Checks the six probe results, that the page process runs in the engine's sandbox (under
bubblewrap, in mount, pid and network namespaces of its own), that the "url: " lines are exactly what the server recorded
(every request carrying the application name), that a user's close logs "on close" once and
ends the processes that served the window, and that title-bar instances never load the engine.

Usage: test_landing_app.py <tallowmere executable> <work folder>
"""

import json
import os

import webkit_session as ws
from webkit_session import check

SITE = os.path.join(ws.SUPPORT, "landing", "site")


def probe_results(lines):
    return [line for line in lines if line.startswith("evaluateJavaScript")]


def sandbox_problems(page, program):
    """Why the page process is not sandboxed under the program, as /proc shows it."""
    chain, pid = [], ws.parent_of(page)
    while pid not in (0, program):
        chain.append(pid)
        pid = ws.parent_of(pid)
    if pid != program:
        return [f"page process {page} is not a descendant of the program"]
    problems = []
    launchers = ws.processes()
    if not any(os.path.basename(launchers.get(p, "")) == "bwrap" for p in chain):
        problems.append(f"page process {page} was not started through bwrap")
    for kind in ("mnt", "pid", "net"):
        if os.readlink(f"/proc/{page}/ns/{kind}") == os.readlink(f"/proc/{program}/ns/{kind}"):
            problems.append(f"page process {page} shares the program's {kind} namespace")
    return problems


def inside(exe, work):
    from Xlib import display
    ws.gui_harness.reexec_under_session_bus()
    connection = display.Display()
    app = ws.App(exe, work, "tallowmere")
    app.press("Open WebView")

    probes = app.wait_for_lines(lambda lines: len(probe_results(lines)) >= 6 and lines)
    check(probes, "the six probes were not logged")
    lines = app.lines()
    results = probe_results(lines)
    print("\n".join(results), flush=True)
    if len(results) == 6:
        check(results[0] == "evaluateJavaScript: null", "probe 1: " + results[0])
        prefix = "evaluateJavaScript: "
        try:
            value = json.loads(results[1][len(prefix):])
            check(value.get("name") == "test", "probe 2 name: " + results[1])
            check(value.get("user_agent", "").endswith(ws.APP_NAME), "probe 2 UA: " + results[1])
        except ValueError:
            check(False, "probe 2 is not JSON: " + results[1])
        check(results[2:] == [prefix + "2", prefix + "null", prefix + "2", prefix + "test"],
              "probes 3-6: " + repr(results[2:]))

    pages = ws.web_processes()
    check(pages, "no page process while the page is open")
    for page in pages:
        for problem in sandbox_problems(page, app.process.pid):
            check(False, problem)

    # What the window requested is exactly what the server saw, application name and all.
    # The probes may run while the page still loads its parts (a page process in the sandbox
    # takes longer to start): wait until both sides agree and have seen the redirect's target.
    def records():
        served = sorted(ws.ORIGIN + uri for host, _, uri, _ in ws.access_log(work))
        logged = sorted(line[len("url: "):] for line in app.lines() if line.startswith("url: "))
        return served, logged

    def settled():
        served, logged = records()
        return served == logged and ws.ORIGIN + "/redirected.css" in served
    ws.gui_harness.wait_for(settled, timeout=30)
    served, logged = records()
    check(served, "the server saw no request")
    check(logged == served, f"url lines {logged} != server's record {served}")
    for host, _, uri, agent in ws.access_log(work):
        check(agent.endswith(ws.APP_NAME), f"{uri} was requested with user agent '{agent}'")
        check(host == ws.LANDING.host, f"unexpected host {host}")

    # The engine stays out of title-bar instances.
    for pid, path in ws.processes().items():
        if pid != app.process.pid and os.path.basename(path) == os.path.basename(exe):
            check("webkit2gtk" not in ws.maps_of(pid), f"title-bar instance {pid} loaded WebKit")

    # The user's close.
    serving = ws.web_processes() | {
        pid for pid, path in ws.processes().items()
        if pid != app.process.pid and os.path.basename(path) == os.path.basename(exe)}
    check(ws.web_processes(), "no web process served the window")
    windows = [w for w in ws.gui_harness.mapped_windows_of(connection, app.process.pid)
               if w.get_wm_name() == "WebView"]
    check(len(windows) == 1, f"{len(windows)} WebView windows")
    if windows:
        ws.gui_harness.close_window(connection, windows[0])
    check(app.wait_for_lines(lambda lines: "on close" in lines, timeout=10), "no 'on close'")
    check(ws.wait_until_gone(serving), "processes that served the closed window live on: " +
          repr({pid: path for pid, path in ws.processes().items() if pid in serving}))
    check(app.lines().count("on close") == 1, "'on close' logged more than once")
    app.quit(connection)
    ws.finish()


if __name__ == "__main__":
    ws.main(__file__, SITE, inside)
