#!/usr/bin/python3
"""Runs a command next to a real HTTPS server for the landing page, in private namespaces.

Usage (as root):

  landing.py --root DOCROOT --work DIR [--home HOME] -- COMMAND [ARGS...]

What it does:
  * makes a throwaway CA and a server certificate for tallowmere.example (and any --host),
    plus a second, untrusted CA whose certificate serves untrusted.example;
  * enters new network, mount and pid namespaces (unshare), brings up lo with 127.0.0.2/8 as
    well (GLib's resolver wants a second loopback address), and bind-mounts copies of
    /etc/hosts (the hosts mapped to 127.0.0.1) and of the CA bundle (the test CA appended);
  * starts nginx on 127.0.0.1:443 serving DOCROOT, with a tiny server behind /slow/ that
    answers /slow/<seconds>/<name> after that many seconds;
  * runs COMMAND inside, with a fresh HOME and XDG folders (user-dirs.dirs names a documents
    folder) unless --home names one to reuse, e.g. across a restart of the program;
  * exits with COMMAND's status.  Nothing of this outlives the command.

The X server stays outside: pass DISPLAY in the environment.  After the run, DIR holds
access.log: one line per request, `<host> <status> "<request_uri>" "<user agent>"`.

From Python:  landing.run(command, root=..., work=..., home=None, env=None) -> exit status.
"""

import argparse
import os
import shutil
import socket
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_HOST = "tallowmere.example"
UNTRUSTED_HOST = "untrusted.example"
CA_BUNDLE = "/etc/ssl/certs/ca-certificates.crt"
SLOW_PORT = 8081


def _openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def _make_ca(folder, name):
    _openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
             "-keyout", f"{name}.key", "-out", f"{name}.crt", "-days", "2", "-subj",
             f"/CN={name} throwaway test CA", "-addext", "basicConstraints=critical,CA:TRUE",
             "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=folder)


def _make_leaf(folder, ca, name, hosts):
    san = ",".join(f"DNS:{h}" for h in hosts)
    _openssl("req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout",
             f"{name}.key", "-out", f"{name}.csr", "-subj", f"/CN={hosts[0]}", cwd=folder)
    with open(os.path.join(folder, f"{name}.ext"), "w") as ext:
        ext.write(f"subjectAltName={san}\nextendedKeyUsage=serverAuth\n"
                  "basicConstraints=CA:FALSE\nkeyUsage=digitalSignature\n")
    _openssl("x509", "-req", "-in", f"{name}.csr", "-CA", f"{ca}.crt", "-CAkey", f"{ca}.key",
             "-CAcreateserial", "-out", f"{name}.crt", "-days", "2", "-extfile", f"{name}.ext",
             cwd=folder)


NGINX_CONF = """\
user root;
worker_processes 1;
pid {work}/nginx.pid;
error_log {work}/nginx-error.log warn;
events {{ worker_connections 256; }}
http {{
  include /etc/nginx/mime.types;
  default_type application/octet-stream;
  access_log off;
  log_format landing '$host $status "$request_uri" "$http_user_agent"';
  client_body_temp_path {work}/nginx-tmp/body;
  proxy_temp_path {work}/nginx-tmp/proxy;
  fastcgi_temp_path {work}/nginx-tmp/fastcgi;
  uwsgi_temp_path {work}/nginx-tmp/uwsgi;
  scgi_temp_path {work}/nginx-tmp/scgi;
  # Every response is fresh, so a reload is seen by the server.
  add_header Cache-Control "no-store" always;
  server {{
    listen 127.0.0.1:443 ssl;
    server_name {hosts};
    ssl_certificate {work}/tls/server.crt;
    ssl_certificate_key {work}/tls/server.key;
    access_log {work}/access.log landing;
    root {root};
    location /slow/ {{ proxy_pass http://127.0.0.1:{slow_port}; }}
    location = /redirect {{ return 302 /redirected.css; }}
  }}
  server {{
    listen 127.0.0.1:443 ssl;
    server_name {untrusted};
    ssl_certificate {work}/tls/untrusted.crt;
    ssl_certificate_key {work}/tls/untrusted.key;
    access_log {work}/access.log landing;
    root {root};
  }}
}}
"""


def _prepare(work, root, hosts):
    tls = os.path.join(work, "tls")
    os.makedirs(tls, exist_ok=True)
    os.makedirs(os.path.join(work, "nginx-tmp"), exist_ok=True)
    _make_ca(tls, "ca")
    _make_leaf(tls, "ca", "server", hosts)
    _make_ca(tls, "rogue-ca")
    _make_leaf(tls, "rogue-ca", "untrusted", [UNTRUSTED_HOST])

    with open(CA_BUNDLE) as original, open(os.path.join(tls, "ca-bundle.crt"), "w") as bundle:
        bundle.write(original.read())
        with open(os.path.join(tls, "ca.crt")) as ca:
            bundle.write("\n" + ca.read())
    with open("/etc/hosts") as original, open(os.path.join(work, "hosts"), "w") as copy:
        copy.write(original.read())
        copy.write("\n127.0.0.1 " + " ".join(hosts + [UNTRUSTED_HOST]) + "\n")
    with open(os.path.join(work, "nginx.conf"), "w") as conf:
        conf.write(NGINX_CONF.format(work=work, root=os.path.abspath(root),
                                     hosts=" ".join(hosts), untrusted=UNTRUSTED_HOST,
                                     slow_port=SLOW_PORT))
    open(os.path.join(work, "access.log"), "w").close()


def make_home(home):
    """A fresh (or reused) HOME with XDG folders that name a documents folder."""
    folders = {name: os.path.join(home, name) for name in
               ("Documents", ".config", ".local/share", ".cache", "runtime")}
    for path in folders.values():
        os.makedirs(path, exist_ok=True)
    os.chmod(folders["runtime"], 0o700)
    with open(os.path.join(folders[".config"], "user-dirs.dirs"), "w") as dirs:
        dirs.write('XDG_DOCUMENTS_DIR="$HOME/Documents"\n')
    return {
        "HOME": home,
        "XDG_CONFIG_HOME": folders[".config"],
        "XDG_DATA_HOME": folders[".local/share"],
        "XDG_CACHE_HOME": folders[".cache"],
        "XDG_RUNTIME_DIR": folders["runtime"],
    }


def _wait_for_port(port, seconds=10):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return
        except OSError:
            time.sleep(0.05)
    raise RuntimeError(f"nothing listens on 127.0.0.1:{port}")


def _inside(work, command):
    """Runs in the new namespaces: network, mounts, servers, then the command."""
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
    subprocess.run(["ip", "addr", "add", "127.0.0.2/8", "dev", "lo"], check=True)
    subprocess.run(["mount", "--bind", os.path.join(work, "hosts"), "/etc/hosts"], check=True)
    subprocess.run(["mount", "--bind", os.path.join(work, "tls", "ca-bundle.crt"), CA_BUNDLE],
                   check=True)
    slow = subprocess.Popen([sys.executable, os.path.join(HERE, "slow_server.py"),
                             str(SLOW_PORT)])
    nginx = subprocess.Popen(["nginx", "-c", os.path.join(work, "nginx.conf"), "-p", work,
                              "-g", "daemon off;"])
    try:
        _wait_for_port(443)
        _wait_for_port(SLOW_PORT)
        return subprocess.run(command).returncode
    finally:
        for server in (nginx, slow):
            server.terminate()
            server.wait()


def run(command, root, work, home=None, env=None, hosts=(DEFAULT_HOST,)):
    """Runs COMMAND inside the sandbox and returns its exit status."""
    work = os.path.abspath(work)
    os.makedirs(work, exist_ok=True)
    _prepare(work, root, list(hosts))
    child_env = dict(os.environ if env is None else env)
    child_env.update(make_home(os.path.abspath(home or os.path.join(work, "home"))))
    return subprocess.run(
        ["unshare", "--net", "--mount", "--propagation", "private", "--pid", "--fork",
         "--kill-child", "--mount-proc", sys.executable, os.path.abspath(__file__), "--inside",
         "--work", work, "--", *command], env=child_env).returncode


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", help="document root to serve")
    parser.add_argument("--work", required=True, help="folder for certificates, config, logs")
    parser.add_argument("--home", help="HOME to use (made if missing); default WORK/home")
    parser.add_argument("--host", action="append", default=[],
                        help="another host name that the trusted certificate serves")
    parser.add_argument("--inside", action="store_true", help=argparse.SUPPRESS)
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not command:
        parser.error("no command given")
    if args.inside:
        sys.exit(_inside(os.path.abspath(args.work), command))
    if not args.root:
        parser.error("--root is required")
    if os.geteuid() != 0:
        parser.error("must run as root (it makes namespaces and bind mounts)")
    if not shutil.which("nginx"):
        parser.error("nginx is not installed (scripts/install-deps installs it)")
    sys.exit(run(command, args.root, args.work, args.home, hosts=[DEFAULT_HOST, *args.host]))


if __name__ == "__main__":
    main()
