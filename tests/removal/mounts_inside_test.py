#!/usr/bin/python3
"""Removing a folder with other file systems mounted inside it.

In a private mount namespace, a tmpfs and a bind mount of a folder on the same file system are
mounted below the folder. The removal must leave both, and what is in them, alone, delete
everything else, and fail naming both mount points.

Usage: mounts_inside_test.py <path of remove_folder_tree>
"""

import os
import subprocess
import sys
import tempfile

SKIP = 77
INSIDE = "TALLOWMERE_REMOVAL_IN_NAMESPACE"


def enter_namespace(tool):
    command = ["unshare", "--mount", "--propagation", "private"]
    if os.geteuid() != 0:
        command[1:1] = ["--user", "--map-root-user"]
    probe = subprocess.run(command + ["true"], capture_output=True, text=True)
    if probe.returncode != 0:
        print("skipped: no private mount namespace here: " + probe.stderr.strip())
        return SKIP
    env = dict(os.environ, **{INSIDE: "1"})
    return subprocess.run(command + [sys.executable, os.path.abspath(__file__), tool],
                          env=env).returncode


def write(path, text):
    with open(path, "w") as f:
        f.write(text)


def read(path):
    with open(path) as f:
        return f.read()


def listing(folder):
    """Every path below the folder, mounts included, links not followed."""
    found = set()
    for root, dirs, files in os.walk(folder):
        for name in dirs + files:
            found.add(os.path.relpath(os.path.join(root, name), folder))
    return found


def check(tool, base):
    data = os.path.join(base, "data")
    tmpfs = os.path.join(data, "sub", "mnt")
    bind = os.path.join(data, "sub", "bind")
    bound = os.path.join(base, "bound")
    for folder in (os.path.join(data, "a", "b"), tmpfs, bind, bound):
        os.makedirs(folder)
    write(os.path.join(data, "a", "b", "entry"), "cached")
    write(os.path.join(data, "sub", "beside"), "cached")
    write(os.path.join(bound, "kept"), "bound")
    os.symlink(bound, os.path.join(data, "link"))

    try:
        for command in (["mount", "-t", "tmpfs", "tallowmere-test", tmpfs],
                        ["mount", "--bind", bound, bind]):
            mounted = subprocess.run(command, capture_output=True, text=True)
            if mounted.returncode != 0:
                print("skipped: cannot mount here: " + mounted.stderr.strip())
                return SKIP
        write(os.path.join(tmpfs, "kept"), "tmpfs")

        result = subprocess.run([tool, data], capture_output=True, text=True, timeout=60)
        problems = []
        if result.returncode != 1:
            problems.append("expected a failure, got status %d" % result.returncode)
        for mount in (tmpfs, bind):
            expected = "left alone the file system mounted at '%s'" % mount
            if expected not in result.stderr:
                problems.append("the error does not say: " + expected)
        left = listing(data)
        wanted = {"sub", "sub/mnt", "sub/mnt/kept", "sub/bind", "sub/bind/kept"}
        if left != wanted:
            problems.append("left behind %s, expected %s" % (sorted(left), sorted(wanted)))
        if os.path.exists(tmpfs) and read(os.path.join(tmpfs, "kept")) != "tmpfs":
            problems.append("the tmpfs file changed")
        if read(os.path.join(bound, "kept")) != "bound":
            problems.append("the bind-mounted folder's file changed")
        print("error text: " + result.stderr.strip())
        for problem in problems:
            print("FAIL: " + problem)
        return 1 if problems else 0
    finally:
        for mount in (bind, tmpfs):
            subprocess.run(["umount", mount], capture_output=True)


def main():
    tool = sys.argv[1]
    if os.environ.get(INSIDE) != "1":
        return enter_namespace(tool)
    with tempfile.TemporaryDirectory(prefix="tallowmere-removal-") as base:
        return check(tool, base)


if __name__ == "__main__":
    sys.exit(main())
