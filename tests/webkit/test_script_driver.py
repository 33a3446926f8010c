#!/usr/bin/python3
"""runScript through the WebKit facility against real windows and a real page.

Runs webkit_script_driver in the HTTPS landing sandbox and checks each case's line: values,
engine errors, a closed window, a busy page, a hung page, a crashed page, and an untrusted
certificate.

Usage: test_script_driver.py <webkit_script_driver> <work folder>
"""

import json
import os
import subprocess

import webkit_session as ws
from webkit_session import check

SITE = os.path.join(ws.SUPPORT, "landing", "site")

EXPECTED = {
    "available": "true",
    "string": "plain text",
    "number": "2",
    "object": '{"a":[1,"b"],"c":null}',
    "undefined": "none",
    "null": "none",
    "cyclic": "error: TypeError: JSON.stringify cannot serialize cyclic structures.",
    "syntax-error": f"error: {ws.ORIGIN}/landing.html:1: SyntaxError: Unexpected end of script",
    # The place is where the error was made rather than thrown.
    "thrown-error": f"error: {ws.ORIGIN}/landing.html:1:16: Error: boom",
    "after-errors": "still running",
    "reference-error": f"error: {ws.ORIGIN}/landing.html:1:11: ReferenceError: Can't find variable: nosuchname",
    "error-on-line-2": f"error: {ws.ORIGIN}/landing.html:2:8: ReferenceError: Can't find variable: nosuch",
    "nested-order": '{"z":1,"a":{"y":[{"b":1,"a":[2,{"d":0,"c":1}]}],"x":null},"m":"n"}',
    "json-like-block": f"error: {ws.ORIGIN}/landing.html:1: SyntaxError: Unexpected token ':'",
    # Where a value that is not an Error was thrown, as the engine's own evaluation says.
    "thrown-string": f"error: {ws.ORIGIN}/landing.html:1:10: x",
    "thrown-object": f"error: {ws.ORIGIN}/landing.html:1:13: [object Object]",
    "error-handler-set": "set",
    "thrown-number": f"error: {ws.ORIGIN}/landing.html:2:10: 5",
    "error-handler-saw": "1",
    "events-broken": "broken",
    "thrown-without-events": "error: y",
    "value-without-events": "3",
    "closed-while-running": "error: The web-view window closed before the script finished",
    "closed": "yes",
    "after-close": "error: The web-view window has closed",
    "busy-setup": "100",
    "busy-script": "done",
    "input-seen-while-busy": "[[],100]",
    "endless-loop": "error: The page stopped responding",
    "after-endless-loop": "error: This page stopped responding",
    "crashed-while-running": "error: The page's web process ended",
    "crash-page-title": "error: This page crashed",
    "urls-for-crash-page": "0",
    "after-reload-title": "Tallowmere landing",
}


def inside(driver, work):
    run = subprocess.run([driver, ws.ORIGIN, ws.LANDING.untrusted_origin,
                          os.path.join(work, "home", "Documents", "data")],
                         stdout=subprocess.PIPE, text=True, timeout=280)
    print(run.stdout, flush=True)
    check(run.returncode == 0, f"driver exit status {run.returncode}")
    lines = dict(line.split("\t", 1) for line in run.stdout.splitlines() if "\t" in line)
    for name, expected in EXPECTED.items():
        got = lines.get(name)
        check(got == expected, f"{name}: {got!r} != {expected!r}")
    # The engine cannot hand these over: each still gets its line, with the engine's message.
    # Where the page replaced what its text is made with, the text made here is answered.
    for name in ("replaced-stringify", "added-to-json"):
        check(json.loads(lines.get(name, "null")) == {"a": 2, "b": 1}, f"{name}: {lines.get(name)!r}")
    for name in ("function", "symbol", "bigint"):
        check(name in lines, f"no line for {name}")
    # The second probe, 50 times on each page: always in the page's order.
    for name in ("probe-landing", "probe-loading", "probe-failed"):
        count, _, answer = lines.get(name, "0 ").partition(" ")
        check(count == "50" and answer.startswith('{"name":"test","user_agent":"Mozilla/'),
              f"{name}: {lines.get(name)!r}")
    check(int(lines.get("urls-after-reload", "0")) > 0, "the reload requested nothing")
    check(lines.get("untrusted-title") != "Tallowmere landing", "the untrusted page loaded")
    hosts = {host for host, *_ in ws.access_log(work)}
    check(ws.landing.UNTRUSTED_HOST not in hosts, "a request reached the untrusted host")
    ws.finish()


if __name__ == "__main__":
    ws.main(__file__, SITE, inside)
