#!/usr/bin/python3
"""Whose name a page's dialog carries, in the real program, read through AT-SPI.

The landing page starts a navigation to a host whose server accepts and never answers, then
calls prompt(): the dialog names the landing host, whose page is on screen, and never the
pending one.

Usage: test_script_dialogs.py <tallowmere executable> <work folder>
"""

import os
import socket
import threading

import webkit_session as ws
from webkit_session import check

SITE = os.path.join(ws.HERE, "fixtures", "dialogs")
# Resolves to loopback in the sandbox, as the landing host does.
SILENT_HOST = "silent.test"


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
    reached = silent_server(8083 if ws.LANDING.port == 8082 else 8082)
    app = ws.App(exe, work, "tallowmere")
    try:
        accessible, window = app.open_web_view(connection)
        if window:
            check(ws.gui_harness.wait_for(lambda: "Your password" in labels(accessible)),
                  f"no prompt shows; labels: {labels(accessible)}")
            check(reached.is_set(), "the page's navigation never reached the silent server")
            heading = f"A page on {ws.LANDING.host} says"
            shown = labels(accessible)
            check(heading in shown, f"the prompt's heading is not {heading!r}: {shown}")
            check(not any(SILENT_HOST in label for label in shown),
                  f"the prompt names the pending host: {shown}")
    finally:
        app.quit(connection)
    ws.finish()


if __name__ == "__main__":
    ws.main(__file__, SITE, inside, hosts=(SILENT_HOST,))
