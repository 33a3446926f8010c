#!/usr/bin/python3
"""The site's identity in the title bar of the real program, read through AT-SPI.

The landing page over HTTPS: the bar names its host and "Secure connection". A click to the
same host over plain HTTP (served by this test on loopback at another port): "Not secure",
with the port in the host. Back: secure again. A port that is not the scheme's own is shown.
A click to an unknown host: a page titled "This site could not be found". A click to an address
that redirects to another host: that host, over HTTPS, "Secure connection". A click to a site
whose certificate comes from an untrusted CA: its host and "Certificate not trusted", and a page
whose "Go Back", reached by keyboard, returns. The walk goes round several times in one window.
Then a click to a host that never answers: while it loads, the bar still names the committed
page as it was. Last, a secure page with an image and a script over plain HTTP: "Not secure".

Usage: test_site_identity.py <tallowmere executable> <work folder>
"""

import functools
import http.server
import os
import socket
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
ROUNDS = 3


class PlainSite(http.server.SimpleHTTPRequestHandler):
    """The site over plain HTTP, where /away answers 302 to the second host over HTTPS."""

    requested = []

    def do_GET(self):
        PlainSite.requested.append(self.path)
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


class SilentServer:
    """Accepts connections and never answers: a navigation to it stays pending."""

    def __init__(self, port):
        self.listener = socket.create_server(("127.0.0.1", port))
        self.accepted = threading.Event()
        self.connections = []
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                connection, _ = self.listener.accept()
            except OSError:
                return
            self.connections.append(connection)
            self.accepted.set()

    def close(self):
        self.listener.close()
        for connection in self.connections:
            connection.close()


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


def walk(bar, window, host, plain_host, round_):
    """Each kind of site once, back to the landing page after each: the redirect to another
    site comes before the refused certificate, whose page must show all the same."""
    def expect(host_, state, what):
        expect_site(bar, host_, state, f"round {round_}: {what}")

    click_link(0)
    check(ws.gui_harness.wait_for(lambda: has_label(bar, "Plain")),
          f"round {round_}: no plain page")
    expect(plain_host, "Not secure", "the same host over HTTP, at its port")

    back_to_landing(bar)
    expect(host, "Secure connection", "back on the landing page")

    click_link(2)
    check(ws.gui_harness.wait_for(lambda: has_label(bar, "This site could not be found")),
          f"round {round_}: an unknown host is not named in plain words")
    back_to_landing(bar)

    click_link(3)
    check(ws.gui_harness.wait_for(lambda: has_label(bar, "Plain")),
          f"round {round_}: no page after the redirect")
    expect(SECOND_HOST + ws.LANDING.port_suffix, "Secure connection",
           "redirected to another host")
    back_to_landing(bar)

    click_link(1)
    expect("untrusted.example" + ws.LANDING.port_suffix, "Certificate not trusted",
           "a certificate from an untrusted CA")
    check(ws.gui_harness.wait_for(lambda: has_label(bar, "This connection is not secure")),
          f"round {round_}: no page for the untrusted certificate")
    go_back_by_keyboard(window)
    check(ws.gui_harness.wait_for(lambda: has_label(bar, "Identity")),
          f"round {round_}: Go Back on the untrusted certificate's page did not return")
    check(bar_button(bar, "Reload") is not None,
          f"round {round_}: the landing page did not finish loading")


def pending_navigation(bar, host, silent):
    """A navigation to a host that never answers: the bar goes on naming the committed page,
    while it shows that something loads."""
    click_link(4)
    check(silent.accepted.wait(20), "the navigation to the silent host never went out")
    check(bar_button(bar, "Stop") is not None, "the bar shows no loading")
    expect_site(bar, host, "Secure connection", "a navigation that never commits")
    click(os.environ, bar_button(bar, "Stop"))
    check(bar_button(bar, "Reload") is not None, "the pending navigation did not stop")
    expect_site(bar, host, "Secure connection", "after the pending navigation stopped")


def mixed_content(bar, host):
    """A secure page that loads an image and a script over plain HTTP is not secure, and the next
    page starts afresh."""
    PlainSite.requested.clear()
    click_link(5)
    check(ws.gui_harness.wait_for(lambda: has_label(bar, "Mixed")), "no mixed-content page")
    if not ws.gui_harness.wait_for(lambda: {"/pixel.png", "/mixed.js"} & set(PlainSite.requested),
                                   timeout=10):
        # Engines that upgrade or block such content never show it.
        print("skipped: the mixed-content check: this engine loads nothing over plain HTTP into "
              "a secure page", flush=True)
    else:
        expect_site(bar, host, "Not secure", "a secure page with content over plain HTTP")
    back_to_landing(bar)
    expect_site(bar, host, "Secure connection", "back from the mixed-content page")


def follow(accessible, window, silent, plain_port):
    back = bar_button(accessible, "Back")
    if not check(back is not None, "no title bar"):
        return
    bar = back.parent
    host = ws.LANDING.shown_host
    expect_site(bar, host, "Secure connection", "the HTTPS landing page")
    # The same walk again in the same window: a failure met now and then shows within a few.
    for round_ in range(1, ROUNDS + 1):
        walk(bar, window, host, f"{ws.LANDING.host}:{plain_port}", round_)
    pending_navigation(bar, host, silent)
    mixed_content(bar, host)


def inside(exe, work):
    from Xlib import display
    ws.gui_harness.reexec_under_session_bus()
    connection = display.Display()
    port = 8081 if ws.LANDING.port == 8080 else 8080
    plain = http.server.ThreadingHTTPServer(("127.0.0.1", port),
                                            functools.partial(PlainSite, directory=SITE))
    threading.Thread(target=plain.serve_forever, daemon=True).start()
    silent = SilentServer(8083 if ws.LANDING.port == 8082 else 8082)
    app = ws.App(exe, work, "tallowmere")
    try:
        accessible, window = app.open_web_view(connection)
        # The walk starts once the window's probes have run: it checks what the bar shows, not
        # how a probe and a navigation meet.
        check(app.wait_for_lines(lambda lines: sum(line.startswith("evaluateJavaScript")
                                                   for line in lines) == 6),
              "the probes did not all run")
        if window:
            follow(accessible, window, silent, port)
    finally:
        app.quit(connection)
        plain.shutdown()
        silent.close()
    # Our pages load as the failing address, not as a page of their own.
    check(not any(line == "url: about:blank" for line in app.lines()),
          "a failure page was loaded as about:blank")
    ws.finish()


if __name__ == "__main__":
    ws.main(__file__, SITE, inside, hosts=(SECOND_HOST,))
