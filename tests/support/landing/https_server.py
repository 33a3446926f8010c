#!/usr/bin/python3
"""The landing sandbox's HTTPS server (Python's standard library only, so no package has to
install a system web server).

Usage: https_server.py --root DOCROOT --work DIR --address ADDR --port PORT --host HOST

Serves DOCROOT on ADDR:PORT with WORK/tls/server.{crt,key}, and with
WORK/tls/untrusted.{crt,key} when the client asks for untrusted.example (SNI). Beside the
files: /redirect answers 302 to /redirected.css (or to the path in ?to=/...; after the
seconds in &after=, at most 60),
/attachment/<name> serves the file <name> marked as an attachment, and /slow/<seconds>/<name>
answers a small page after that many seconds (at most 60). Every response carries "Cache-Control: no-store",
so a reload is seen here. WORK/access.log gets one line per request:
`<host> <status> "<request_uri>" "<user agent>"`, the host without its port.
Prints "ready" once it listens.
"""

import argparse
import functools
import http.server
import os
import ssl
import sys
import threading
import time
import urllib.parse

UNTRUSTED_HOST = "untrusted.example"
SLOW_LIMIT_SECONDS = 60.0

# Fixed rather than taken from /etc/mime.types, which differs between machines.
CONTENT_TYPES = {
    ".html": "text/html",
    ".htm": "text/html",
    ".css": "text/css",
    ".js": "application/javascript",
    ".json": "application/json",
    ".txt": "text/plain",
    ".png": "image/png",
    ".jpg": "image/jpeg",
    ".jpeg": "image/jpeg",
    ".gif": "image/gif",
    ".svg": "image/svg+xml",
    ".ico": "image/x-icon",
    ".webp": "image/webp",
    ".woff": "font/woff",
    ".woff2": "font/woff2",
    "": "application/octet-stream",
}


class AccessLog:
    def __init__(self, path):
        self._file = open(path, "a", buffering=1)
        self._lock = threading.Lock()

    def record(self, host, status, uri, agent):
        with self._lock:
            self._file.write(f'{host} {status} "{uri}" "{agent}"\n')


def host_of(header, fallback):
    """The Host header's name, lower case and without the port."""
    if not header:
        return fallback
    if header.startswith("["):
        return header[:header.find("]") + 1].lower()
    return header.split(":", 1)[0].lower()


class Handler(http.server.SimpleHTTPRequestHandler):
    # One request per connection: with keep-alive, the engine's later requests on a reused
    # connection stalled here.
    protocol_version = "HTTP/1.0"
    server_version = "landing"
    extensions_map = CONTENT_TYPES
    timeout = 120  # a client that stalls ends its thread after this

    def do_GET(self):
        if not self._special():
            super().do_GET()

    def do_HEAD(self):
        if not self._special():
            super().do_HEAD()

    def _special(self):
        parts = urllib.parse.urlsplit(self.path)
        path = parts.path
        if path == "/redirect":
            query = urllib.parse.parse_qs(parts.query)
            to = query.get("to", ["/redirected.css"])[0]
            try:
                time.sleep(min(max(float(query.get("after", ["0"])[0]), 0.0), SLOW_LIMIT_SECONDS))
            except ValueError:
                pass
            if not to.startswith("/") or to.startswith("//"):
                to = "/redirected.css"  # on this site only
            self._answer(302, b"", "text/html", [("Location", to)])
        elif path.startswith("/attachment/"):
            self._attachment(path[len("/attachment/"):])
        elif path.startswith("/slow/"):
            self._slow(path)
        else:
            return False
        return True

    def _slow(self, path):
        parts = path.split("/")
        try:
            seconds = min(max(float(parts[2]), 0.0), SLOW_LIMIT_SECONDS)
        except (IndexError, ValueError):
            self.send_error(400, "expected /slow/<seconds>/<name>")
            return
        time.sleep(seconds)
        body = (f"<!doctype html><title>Slow page</title>"
                f"<p>Answered after {seconds:g} seconds.</p>").encode()
        self._answer(200, body, "text/html; charset=utf-8")

    def _attachment(self, name):
        file = os.path.join(self.directory, name)
        if "/" in name or name.startswith(".") or not os.path.isfile(file):
            self.send_error(404)
            return
        with open(file, "rb") as served:
            body = served.read()
        content_type = CONTENT_TYPES.get(os.path.splitext(name)[1], CONTENT_TYPES[""])
        self._answer(200, body, content_type,
                     [("Content-Disposition", f'attachment; filename="{name}"')])

    def _answer(self, status, body, content_type, headers=()):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def list_directory(self, path):
        self.send_error(403)  # no listings, as a web server without an index page
        return None

    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_request(self, code="-", size="-"):
        headers = getattr(self, "headers", None) or {}  # none for a malformed request
        self.server.access_log.record(host_of(headers.get("Host"), self.server.host), int(code),
                                      getattr(self, "path", "-"), headers.get("User-Agent", "-"))

    def log_message(self, *args):
        pass  # the access log is the record


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, address, root, tls, access_log, host):
        self.context = _context(tls, "server")
        untrusted = _context(tls, "untrusted")

        def pick_certificate(connection, server_name, _context):
            if server_name and server_name.lower() == UNTRUSTED_HOST:
                connection.context = untrusted

        self.context.sni_callback = pick_certificate
        self.access_log = access_log
        self.host = host
        super().__init__(address, functools.partial(Handler, directory=root))

    def finish_request(self, request, client_address):
        # The handshake runs on the connection's own thread, so a client that stalls or
        # refuses the certificate holds up no other.
        request.settimeout(30)
        try:
            connection = self.context.wrap_socket(request, server_side=True)
        except OSError:
            return
        try:
            self.RequestHandlerClass(connection, client_address, self)
        finally:
            connection.close()

    def handle_error(self, request, client_address):
        if not isinstance(sys.exc_info()[1], OSError):  # clients going away are expected
            super().handle_error(request, client_address)


def _context(tls, name):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(tls, f"{name}.crt"), os.path.join(tls, f"{name}.key"))
    context.set_alpn_protocols(["http/1.1"])
    return context


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--address", required=True)
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--host", required=True, help="logged for a request without Host")
    args = parser.parse_args()
    access_log = AccessLog(os.path.join(args.work, "access.log"))
    server = Server((args.address, args.port), os.path.abspath(args.root),
                    os.path.join(args.work, "tls"), access_log, args.host)
    print("ready", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
