#!/usr/bin/python3
"""What a press starts, and when: the title bar's instance starts once the page has painted,
so that its start takes nothing from the page's; a page that is slow to show gets its bar all
the same, 1.5 s after its window opened.

One start of the program, two presses of Open WebView. The first window's page paints only
once a style sheet has come (0.5 s late): its bar is spawned after the page's own first paint
(or at the limit, where the machine is so busy that the page paints later).
The second window's page cannot paint for 3 s (a late style sheet): its bar is spawned at least
1.4 s after its view was made, and before the page painted. The moments come from the
program's timeline marks (TALLOWMERE_TIMELINE) and the page's paint timing, both on the
machine's clock.

Usage: test_press_order.py <tallowmere executable> <work folder>
"""

import os
import urllib.parse

import webkit_session as ws
from webkit_session import check

SITE = os.path.join(ws.HERE, "fixtures", "press_order")
REPORT = "/painted.txt?"
# The page's clock is its navigation's origin plus its own timer, in whole milliseconds: within
# a few of the machine's. A bar spawned at the page's request would be half a second early.
CLOCK_SLACK = 0.05
BAR_START_LIMIT = 1.5


def marks(path):
    """[(event, seconds on the machine's clock)] in the order they were marked."""
    try:
        with open(path) as lines:
            return [(event, int(micros) / 1e6)
                    for event, _, micros in (line.rstrip("\n").rpartition(" ") for line in lines)]
    except OSError:
        return []


def nth(found, event, index):
    moments = [at for what, at in found if what == event]
    return moments[index] if len(moments) > index else None


def reports(work):
    """[{"paint": s, "load": s}] of each load of the page, in order."""
    found = []
    for _, _, uri, _ in ws.access_log(work):
        if uri.startswith(REPORT):
            query = urllib.parse.parse_qs(uri[len(REPORT):])
            found.append({key: int(values[0]) / 1000 for key, values in query.items()})
    return found


def inside(exe, work):
    ws.gui_harness.reexec_under_session_bus()
    timeline = os.path.join(work, "timeline")
    app = ws.App(exe, work, "tallowmere", env=dict(os.environ, TALLOWMERE_TIMELINE=timeline))
    for index in range(2):
        app.press("Open WebView")
        check(ws.gui_harness.wait_for(lambda: len(reports(work)) > index, timeout=60),
              f"window {index + 1}: the page reported its paint")
        check(ws.gui_harness.wait_for(lambda: nth(marks(timeline), "bar spawned", index),
                                      timeout=30),
              f"window {index + 1}: its title bar was spawned")
    found, paints = marks(timeline), reports(work)
    spawned = [nth(found, "bar spawned", i) for i in range(2)]
    views = [nth(found, "view", i) for i in range(2)]
    if check(len(paints) == 2 and None not in spawned and None not in views,
             f"both windows' moments are known: paints {paints}, bars {spawned}, views {views}"):
        # On a busy machine the page may take longer to paint than the limit.
        check(spawned[0] + CLOCK_SLACK >= paints[0]["paint"] or
              spawned[0] - views[0] >= BAR_START_LIMIT - 0.1,
              f"the first bar was spawned after the page painted, not "
              f"{paints[0]['paint'] - spawned[0]:.3f} s before "
              f"({spawned[0] - views[0]:.3f} s after its view)")
        check(spawned[1] - views[1] >= BAR_START_LIMIT - 0.1,
              f"the slow page's bar waited for its paint or the limit, not "
              f"{spawned[1] - views[1]:.3f} s")
        print(f"bar spawned after the first paint: {spawned[0] - paints[0]['paint']:.3f} s; "
              f"the slow page's after its view: {spawned[1] - views[1]:.3f} s", flush=True)
        check(spawned[1] < paints[1]["paint"],
              "the slow page's bar came before its paint, at the limit")
    from Xlib import display
    app.quit(display.Display())
    ws.finish()


if __name__ == "__main__":
    ws.main(__file__, SITE, inside)
