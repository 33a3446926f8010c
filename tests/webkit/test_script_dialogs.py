#!/usr/bin/python3
"""Whose name a page's dialog carries, in the real program, read through AT-SPI.

The landing page starts a navigation that the server moves on to another host, whose server
accepts and never answers, then calls prompt(): the dialog names the landing host, whose page
is on screen, and never the pending one.

Usage: test_script_dialogs.py <tallowmere executable> <work folder>
"""

import http.server
import os
import socket
import threading

import webkit_session as ws
from webkit_session import check

SITE = os.path.join(ws.HERE, "fixtures", "dialogs")
# Resolves to loopback in the sandbox, as the landing host does.
SILENT_HOST = "silent.test"


def free_ports(count):
    """Ports on loopback beside the landing page's, in the order the page picks the first."""
    return [port for port in range(8082, 8082 + count + 1) if port != ws.LANDING.port][:count]


def silent_server(port):
    """A server that takes connections and never says a word; the event is set at the first."""
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", port))
    listener.listen(8)
    reached = threading.Event()
    held = []

    def accept():
        while True:
            connection, _ = listener.accept()
            held.append(connection)
            reached.set()

    threading.Thread(target=accept, daemon=True).start()
    return reached


def mover(port, to):
    """Plain HTTP, where /away answers 302 to `to`."""
    class Away(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            self.send_response(302 if self.path == "/away" else 404)
            self.send_header("Location", to)
            self.send_header("Content-Length", "0")
            self.end_headers()

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Away)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def labels(accessible):
    import pyatspi
    try:
        return [node.name for node in pyatspi.utils.findAllDescendants(
            accessible, lambda node: node.getRoleName() == "label")]
    except Exception:
        return []


def inside(exe, work):
    from Xlib import display
    ws.gui_harness.reexec_under_session_bus()
    connection = display.Display()
    away_port, silent_port = free_ports(2)
    reached = silent_server(silent_port)
    moved = mover(away_port, f"http://{SILENT_HOST}:{silent_port}/account")
    app = ws.App(exe, work, "tallowmere")
    try:
        accessible, window = app.open_web_view(connection)
        if window:
            check(ws.gui_harness.wait_for(lambda: "Your password" in labels(accessible)),
                  f"no prompt shows; labels: {labels(accessible)}")
            check(reached.is_set(), "the page's navigation never reached the silent server")
            # The dialog's heading; the bar's host is not this test's concern.
            headings = [label for label in labels(accessible) if label.endswith(" says")]
            heading = f"A page on {ws.LANDING.shown_host} says"
            check(headings == [heading], f"the prompt's heading is not {heading!r}: {headings}")
    finally:
        app.quit(connection)
        moved.shutdown()
    ws.finish()


if __name__ == "__main__":
    ws.main(__file__, SITE, inside, hosts=(SILENT_HOST,))
