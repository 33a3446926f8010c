#!/usr/bin/python3
"""A page cannot forge the program's log: a page that answers every probe with lines of the
log's own ("on close", "Clear complete", "url: ...") and terminal controls gets one escaped line
a probe, and nothing of it reaches standard output raw.

Usage: test_forged_log.py <tallowmere executable> <work folder>
"""

import os

import webkit_session as ws
from webkit_session import check

SITE = os.path.join(ws.HERE, "fixtures", "forged_log")
ESCAPED = r"value\x0aon close\x0aClear complete\x1b[2J\xc2\x9b31m"


def inside(exe, work):
    from Xlib import display
    ws.gui_harness.reexec_under_session_bus()
    connection = display.Display()
    app = ws.App(exe, work, "tallowmere")
    app.press("Open WebView")
    check(app.wait_for_lines(
        lambda lines: len([l for l in lines if l.startswith("evaluateJavaScript")]) >= 6),
        "the six probes were not logged")
    app.quit(connection)

    with open(app.log_path, "rb") as log:
        raw = log.read()
    lines = raw.decode("utf-8", "replace").splitlines()
    print("\n".join(lines), flush=True)
    check(b"\x1b" not in raw and b"\xc2\x9b" not in raw, "a terminal control reached the output")
    check(lines.count("on close") == 1, "the page added an 'on close' line")
    check("Clear complete" not in lines, "the page added a 'Clear complete' line")
    check(not any(l.startswith("url: https://forged.invalid") for l in lines),
          "the page added a 'url:' line")
    check(lines.count("evaluateJavaScript: " + ESCAPED) == 5,
          "the page's answers are not logged escaped, one line each")
    errors = [l for l in lines if l.startswith("evaluateJavaScript error: ")]
    check(len(errors) == 1 and errors[0].endswith(r"Error: bad\x0aurl: https://forged.invalid/ "),
          "the page's error is not logged escaped on the error line: " + repr(errors))
    ws.finish()


if __name__ == "__main__":
    ws.main(__file__, SITE, inside)
