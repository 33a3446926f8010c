#!/usr/bin/python3
"""Runs a command next to a real HTTPS server for the landing page, in private namespaces.

Usage (as root, or as a user where the kernel allows user namespaces):

  landing.py --root DOCROOT --work DIR [--url URL] [--home HOME] -- COMMAND [ARGS...]

What it does:
  * reads the landing address from --url or $TALLOWMERE_LANDING_URL (the build's LANDING_URL,
    which CTest passes to each test);
  * makes a throwaway CA and a server certificate for the landing host (and any --host),
    plus a second, untrusted CA whose certificate serves untrusted.example;
  * enters new network, mount and pid namespaces (unshare; as a normal user inside a user
    namespace too), brings up lo with 127.0.0.2/8 as well (GLib's resolver wants a second
    loopback address), and bind-mounts copies of /etc/hosts (the hosts mapped to 127.0.0.1)
    and of the CA bundle (the test CA appended);
  * starts https_server.py on 127.0.0.1 at the landing URL's port, serving DOCROOT;
  * runs COMMAND inside, with a fresh HOME and XDG folders (user-dirs.dirs names a documents
    folder) unless --home names one to reuse, e.g. across a restart of the program;
  * exits with COMMAND's status, or with 77 (CTest's skip code for these tests) after saying
    why where the namespaces cannot be made.  Nothing of this outlives the command.

The X server stays outside: pass DISPLAY in the environment.  After the run, DIR holds
access.log: one line per request, `<host> <status> "<request_uri>" "<user agent>"`.

From Python:  landing.run(command, root=..., work=..., home=None, env=None, url=None)
-> exit status; landing.Landing(url) names the landing host, port and origin.
"""

import argparse
import atexit
import ipaddress
import os
import shutil
import subprocess
import sys
import tempfile
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
URL_VARIABLE = "TALLOWMERE_LANDING_URL"
UNTRUSTED_HOST = "untrusted.example"
CA_BUNDLE = "/etc/ssl/certs/ca-certificates.crt"
SKIP = 77


class Landing:
    """The configured landing address: host, port and the origin the engine reports."""

    def __init__(self, url=None):
        url = url or os.environ.get(URL_VARIABLE)
        if not url:
            raise RuntimeError(f"no landing URL: pass --url or set {URL_VARIABLE}")
        parts = urllib.parse.urlsplit(url)
        if parts.scheme != "https" or not parts.hostname:
            raise RuntimeError(f"not an https URL: {url}")
        self.url = url
        self.host = parts.hostname.lower()
        self.port = parts.port or 443
        suffix = "" if self.port == 443 else f":{self.port}"
        self.origin = f"https://{self.host}{suffix}"
        # As the title bar names the site: with a port that is not HTTPS's own.
        self.port_suffix = suffix
        self.shown_host = f"{self.host}{suffix}"
        self.untrusted_origin = f"https://{UNTRUSTED_HOST}{suffix}"
        # The server's address: a literal address is served as itself, a name on 127.0.0.1.
        self.address = self.host if _is_address(self.host) else "127.0.0.1"


def _is_address(host):
    try:
        ipaddress.IPv4Address(host)
        return True
    except ValueError:
        return False


def _openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def _make_ca(folder, name):
    _openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
             "-keyout", f"{name}.key", "-out", f"{name}.crt", "-days", "2", "-subj",
             f"/CN={name} throwaway test CA", "-addext", "basicConstraints=critical,CA:TRUE",
             "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=folder)


def _make_leaf(folder, ca, name, hosts):
    san = ",".join(f"IP:{h}" if _is_address(h) else f"DNS:{h}" for h in hosts)
    _openssl("req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout",
             f"{name}.key", "-out", f"{name}.csr", "-subj", f"/CN={hosts[0]}", cwd=folder)
    with open(os.path.join(folder, f"{name}.ext"), "w") as ext:
        ext.write(f"subjectAltName={san}\nextendedKeyUsage=serverAuth\n"
                  "basicConstraints=CA:FALSE\nkeyUsage=digitalSignature\n")
    _openssl("x509", "-req", "-in", f"{name}.csr", "-CA", f"{ca}.crt", "-CAkey", f"{ca}.key",
             "-CAcreateserial", "-out", f"{name}.crt", "-days", "2", "-extfile", f"{name}.ext",
             cwd=folder)


def _prepare(work, address, hosts):
    tls = os.path.join(work, "tls")
    os.makedirs(tls, exist_ok=True)
    _make_ca(tls, "ca")
    _make_leaf(tls, "ca", "server", hosts)
    _make_ca(tls, "rogue-ca")
    _make_leaf(tls, "rogue-ca", "untrusted", [UNTRUSTED_HOST])

    with open(CA_BUNDLE) as original, open(os.path.join(tls, "ca-bundle.crt"), "w") as bundle:
        bundle.write(original.read())
        with open(os.path.join(tls, "ca.crt")) as ca:
            bundle.write("\n" + ca.read())
    names = [host for host in hosts if not _is_address(host)] + [UNTRUSTED_HOST]
    with open("/etc/hosts") as original, open(os.path.join(work, "hosts"), "w") as copy:
        copy.write(original.read())
        copy.write(f"\n{address} " + " ".join(names) + "\n")
    open(os.path.join(work, "access.log"), "w").close()


def _runtime_dir():
    """A fresh XDG_RUNTIME_DIR with a short path, removed when the test ends.

    Sockets are made in it (the engine's bus proxies, the accessibility bus), and a socket's
    path must fit in about 107 bytes: under a deep build folder it would not.
    """
    path = tempfile.mkdtemp(prefix="tm-run-", dir="/tmp")
    atexit.register(shutil.rmtree, path, ignore_errors=True)
    return path


def make_home(home):
    """A fresh (or reused) HOME with XDG folders that name a documents folder."""
    folders = {name: os.path.join(home, name) for name in
               ("Documents", ".config", ".local/share", ".cache")}
    for path in folders.values():
        os.makedirs(path, exist_ok=True)
    folders["runtime"] = _runtime_dir()
    with open(os.path.join(folders[".config"], "user-dirs.dirs"), "w") as dirs:
        dirs.write('XDG_DOCUMENTS_DIR="$HOME/Documents"\n')
    return {
        "HOME": home,
        "XDG_CONFIG_HOME": folders[".config"],
        "XDG_DATA_HOME": folders[".local/share"],
        "XDG_CACHE_HOME": folders[".cache"],
        "XDG_RUNTIME_DIR": folders["runtime"],
    }


def _namespaces():
    command = ["unshare", "--net", "--mount", "--propagation", "private", "--pid", "--fork",
               "--kill-child", "--mount-proc"]
    if os.geteuid() != 0:
        command[1:1] = ["--user", "--map-root-user"]
    return command


def namespaces_refused():
    """Why the private namespaces cannot be made here, or None where they can."""
    if os.geteuid() != 0 and not os.path.exists("/proc/self/ns/user"):
        return "the kernel has no user namespaces"
    try:
        probe = subprocess.run(_namespaces() + ["true"], capture_output=True, text=True)
    except OSError as error:
        return f"unshare: {error}"
    if probe.returncode != 0:
        who = "root" if os.geteuid() == 0 else "a normal user (user namespaces)"
        return f"{probe.stderr.strip() or 'unshare failed'} (as {who})"
    return None


def _inside(work, root, landing, command):
    """Runs in the new namespaces: network, mounts, the server, then the command."""
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
    subprocess.run(["ip", "addr", "add", "127.0.0.2/8", "dev", "lo"], check=True)
    if not ipaddress.IPv4Address(landing.address).is_loopback:
        subprocess.run(["ip", "addr", "add", f"{landing.address}/32", "dev", "lo"], check=True)
    subprocess.run(["mount", "--bind", os.path.join(work, "hosts"), "/etc/hosts"], check=True)
    subprocess.run(["mount", "--bind", os.path.join(work, "tls", "ca-bundle.crt"), CA_BUNDLE],
                   check=True)
    server = subprocess.Popen(
        [sys.executable, os.path.join(HERE, "https_server.py"), "--root", root, "--work", work,
         "--address", landing.address, "--port", str(landing.port), "--host", landing.host],
        stdout=subprocess.PIPE, text=True)
    try:
        if server.stdout.readline().strip() != "ready":
            raise RuntimeError(f"the HTTPS server did not start on {landing.address}:"
                               f"{landing.port}")
        return subprocess.run(command).returncode
    finally:
        server.terminate()
        server.wait()


def run(command, root, work, home=None, env=None, url=None, hosts=()):
    """Runs COMMAND inside the sandbox and returns its exit status (SKIP where the
    namespaces cannot be made)."""
    landing = Landing(url)
    refused = namespaces_refused()
    if refused:
        print(f"skipped: no private namespaces for the HTTPS landing page: {refused}",
              flush=True)
        return SKIP
    work = os.path.abspath(work)
    os.makedirs(work, exist_ok=True)
    _prepare(work, landing.address, [landing.host, *hosts])
    child_env = dict(os.environ if env is None else env)
    child_env.update(make_home(os.path.abspath(home or os.path.join(work, "home"))))
    return subprocess.run(
        _namespaces() + [sys.executable, os.path.abspath(__file__), "--inside", "--work", work,
                         "--root", os.path.abspath(root), "--url", landing.url, "--", *command],
        env=child_env).returncode


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", required=True, help="document root to serve")
    parser.add_argument("--work", required=True, help="folder for certificates, logs")
    parser.add_argument("--url", help=f"the landing URL; default ${URL_VARIABLE}")
    parser.add_argument("--home", help="HOME to use (made if missing); default WORK/home")
    parser.add_argument("--host", action="append", default=[],
                        help="another host name that the trusted certificate serves")
    parser.add_argument("--inside", action="store_true", help=argparse.SUPPRESS)
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not command:
        parser.error("no command given")
    try:
        landing = Landing(args.url)
    except RuntimeError as error:
        parser.error(str(error))
    if args.inside:
        sys.exit(_inside(os.path.abspath(args.work), args.root, landing, command))
    sys.exit(run(command, args.root, args.work, args.home, url=landing.url, hosts=args.host))


if __name__ == "__main__":
    main()
