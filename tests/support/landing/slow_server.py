#!/usr/bin/python3
"""Answers GET /slow/<seconds>/<name> after <seconds> (at most 60) with a small HTML page.

Runs behind nginx inside the landing sandbox, so a test can hold a page in its loading state.
"""

import http.server
import sys
import time


class SlowHandler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        parts = self.path.split("/")
        try:
            seconds = min(float(parts[2]), 60.0)
        except (IndexError, ValueError):
            self.send_error(400, "expected /slow/<seconds>/<name>")
            return
        time.sleep(max(seconds, 0.0))
        body = (f"<!doctype html><title>Slow page</title>"
                f"<p>Answered after {seconds:g} seconds.</p>").encode()
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass  # nginx's access log is the record


if __name__ == "__main__":
    port = int(sys.argv[1]) if len(sys.argv) > 1 else 8081
    http.server.ThreadingHTTPServer(("127.0.0.1", port), SlowHandler).serve_forever()
