#!/usr/bin/python3
"""The site's identity in the title bar of the real program, read through AT-SPI.

The landing page over HTTPS: the bar names its host and "Secure connection". A click to the
same host over plain HTTP (served by this test on loopback): "Not secure". Back: secure again.
A click to a site whose certificate comes from an untrusted CA: its host and "Certificate not
trusted", and a page whose "Go Back", reached by keyboard, returns. A click to an unknown host: a page titled "<host> could not be found". A click to
an address that redirects to another host: that host, over HTTPS, "Secure connection".

Usage: test_site_identity.py <tallowmere executable> <work folder>
"""

import functools
import http.server
import os
import subprocess
import threading

import webkit_session as ws
from webkit_session import check

ws.sys.path.insert(0, os.path.join(ws.HERE, "..", "titlebar"))
from title_bar_checks import bar_button, click, has_label  # noqa: E402

SITE = os.path.join(ws.HERE, "fixtures", "identity")
TITLE_BAR = 40
LINK_HEIGHT = 100
STATES = ("Secure connection", "Not secure", "Certificate not trusted")
# Served like the landing host, which redirects there.
SECOND_HOST = "second.test"


class PlainSite(http.server.SimpleHTTPRequestHandler):
    """The site over plain HTTP, where /away answers 302 to the second host over HTTPS."""

    def do_GET(self):
        if self.path != "/away":
            super().do_GET()
            return
        port = f":{ws.LANDING.port}" if ws.LANDING.port != 443 else ""
        self.send_response(302)
        self.send_header("Location", f"https://{SECOND_HOST}{port}/plain.html")
        self.send_header("Content-Length", "0")
        self.end_headers()

    def log_message(self, *args):
        pass


def click_link(index):
    """A real pointer click in the middle of the page's index-th link."""
    y = TITLE_BAR + index * LINK_HEIGHT + 45
    subprocess.run(["xdotool", "mousemove", "0", "0", "mousemove", "--sync", "300", str(y),
                    "click", "1"], check=True)


def shown_states(bar):
    """The connection states the bar shows, by their accessible names."""
    import pyatspi
    try:
        return {node.name for node in pyatspi.utils.findAllDescendants(
            bar, lambda node: node.name in STATES and
            node.getState().contains(pyatspi.STATE_SHOWING))}
    except Exception:
        return set()


def expect_site(bar, host, state, what):
    check(ws.gui_harness.wait_for(lambda: has_label(bar, host) and shown_states(bar) == {state}),
          f"{what}: the bar shows {shown_states(bar)}, not {host!r} with {state!r}")


def go_back_by_keyboard(window):
    """Tab to the page's Go Back and Enter, with the keyboard given to the window (no window
    manager does) and the pointer over the page, not over the bar's own window."""
    subprocess.run(["xdotool", "windowfocus", "--sync", str(window.id)], check=True)
    subprocess.run(["xdotool", "mousemove", "300", str(TITLE_BAR + 500)], check=True)
    subprocess.run(["xdotool", "key", "Tab", "Return"], check=True)


def back_to_landing(bar):
    """Back, until the landing page has loaded: its title comes before the script that sets
    its links' addresses."""
    click(os.environ, bar_button(bar, "Back"))
    check(ws.gui_harness.wait_for(lambda: has_label(bar, "Identity")), "back did not return")
    check(bar_button(bar, "Reload") is not None, "the landing page did not finish loading")


def follow(accessible, window):
    back = bar_button(accessible, "Back")
    if not check(back is not None, "no title bar"):
        return
    bar = back.parent
    host = ws.LANDING.host
    expect_site(bar, host, "Secure connection", "the HTTPS landing page")

    click_link(0)
    check(ws.gui_harness.wait_for(lambda: has_label(bar, "Plain")), "no plain page")
    expect_site(bar, host, "Not secure", "the same host over HTTP")

    back_to_landing(bar)
    expect_site(bar, host, "Secure connection", "back on the landing page")

    click_link(2)
    check(ws.gui_harness.wait_for(lambda: has_label(bar, "nowhere.test could not be found")),
          "an unknown host is not named in plain words")
    back_to_landing(bar)

    click_link(1)
    expect_site(bar, "untrusted.example", "Certificate not trusted",
                "a certificate from an untrusted CA")
    check(ws.gui_harness.wait_for(lambda: has_label(bar, "This connection is not secure")),
          "no page for the untrusted certificate")
    go_back_by_keyboard(window)
    check(ws.gui_harness.wait_for(lambda: has_label(bar, "Identity")),
          "Go Back on the untrusted certificate's page did not return")
    check(bar_button(bar, "Reload") is not None, "the landing page did not finish loading")

    # Last: after a visit to another site and Back, a refused certificate's page may not show.
    click_link(3)
    check(ws.gui_harness.wait_for(lambda: has_label(bar, "Plain")), "no page after the redirect")
    expect_site(bar, SECOND_HOST, "Secure connection", "redirected to another host")
    back_to_landing(bar)


def inside(exe, work):
    from Xlib import display
    ws.gui_harness.reexec_under_session_bus()
    connection = display.Display()
    port = 8081 if ws.LANDING.port == 8080 else 8080
    plain = http.server.ThreadingHTTPServer(("127.0.0.1", port),
                                            functools.partial(PlainSite, directory=SITE))
    threading.Thread(target=plain.serve_forever, daemon=True).start()
    app = ws.App(exe, work, "tallowmere")
    try:
        accessible, window = app.open_web_view(connection)
        # The walk starts once the window's probes have run: it checks what the bar shows, not
        # how a probe and a navigation meet.
        check(app.wait_for_lines(lambda lines: sum(line.startswith("evaluateJavaScript")
                                                   for line in lines) == 6),
              "the probes did not all run")
        if window:
            follow(accessible, window)
    finally:
        app.quit(connection)
        plain.shutdown()
    ws.finish()


if __name__ == "__main__":
    ws.main(__file__, SITE, inside, hosts=(SECOND_HOST,))
