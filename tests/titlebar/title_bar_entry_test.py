#!/usr/bin/python3
"""The hand-off with the real executable under a private X server.

Forged title-bar lists (descriptor 3 closed, a pipe, a stream socket, or a channel made by a
process other than the parent) lead to the main window, after the args line. The genuine
list, with a channel made by the parent, makes a title-bar instance: it logs its args line,
maps no window of its own, hands over a frame drawn into a buffer it passed along once told the
band's size, and ends when its channel closes.

Usage: title_bar_entry_test.py <path of tallowmere>
"""

import os
import socket
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, HERE)
import gui_harness  # noqa: E402
from title_bar_checks import BAR_ARGS_LINE, Checks, children_of  # noqa: E402

BAR_ARGS = ["--tallowmere-title-bar", "3", "40"]
# Passes descriptor 3 on to the program, so that the program's parent is not the process that
# made the channel.
RELAY = "import subprocess, sys; sys.exit(subprocess.call(sys.argv[1:], pass_fds=(3,)))"


def run_forged(checks, connection, env, root, executable, name, fd3, relay=False):
    stdout_path = os.path.join(root, "stdout-" + name.replace(" ", "-"))
    command = [executable] + BAR_ARGS
    if relay:
        command = ["/usr/bin/python3", "-c", RELAY] + command

    # Descriptors listed in pass_fds survive the closing that follows preexec_fn.
    def put_fd3():
        if fd3 is None:
            os.closerange(3, 4)
        else:
            os.dup2(fd3, 3)

    with open(stdout_path, "wb") as out:
        process = subprocess.Popen(command, env=env, stdout=out, stdin=subprocess.DEVNULL,
                                   preexec_fn=put_fd3, pass_fds=() if fd3 is None else (3, fd3))
    try:
        def program_pid():
            if not relay:
                return process.pid
            found = children_of(process.pid)
            return found[0] if found else None
        pid = gui_harness.wait_for(program_pid)
        windows = pid and gui_harness.wait_for(
            lambda: gui_harness.mapped_windows_of(connection, pid))
        checks.expect(bool(windows), "%s: the main window maps" % name)
        for window in windows or []:
            gui_harness.close_window(connection, window)
        process.wait(timeout=10)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
    with open(stdout_path, "rb") as out:
        first = out.read().split(b"\n")[0]
    checks.expect(first == BAR_ARGS_LINE, "%s: the args line comes first, whole" % name)


def run_genuine(checks, connection, env, root, executable):
    ours, theirs = socket.socketpair(socket.AF_UNIX, socket.SOCK_SEQPACKET)
    stdout_path = os.path.join(root, "stdout-genuine")
    with open(stdout_path, "wb") as out:
        process = subprocess.Popen([executable] + BAR_ARGS, env=env, stdout=out,
                                   stdin=subprocess.DEVNULL,
                                   preexec_fn=lambda: os.dup2(theirs.fileno(), 3),
                                   pass_fds=(3, theirs.fileno()))
    theirs.close()
    try:
        ours.settimeout(20)
        ours.send(b"size 300 40 1")
        buffers, frame = [], None
        while frame is None:
            message, fds, _, _ = socket.recv_fds(ours, 4096, 2)
            for fd in fds:
                os.close(fd)
            if message.startswith(b"buffer "):
                buffers.append((message, len(fds)))
            elif message.startswith(b"frame "):
                frame = message
        checks.expect(buffers and all(fds == 1 for _, fds in buffers) and
                      frame.split()[1] in [message.split()[1] for message, _ in buffers],
                      "genuine list: the instance draws a frame into a buffer it passed along "
                      "(%r, %r)" % (buffers, frame))
        checks.expect(not gui_harness.mapped_windows_of(connection, process.pid),
                      "genuine list: no window of its own is mapped")
        ours.close()
        status = process.wait(timeout=10)
        checks.expect(status == 0, "genuine list: the instance ends when its channel closes")
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
    with open(stdout_path, "rb") as out:
        checks.expect(out.read() == BAR_ARGS_LINE + b"\n", "genuine list: only the args line")


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    executable = sys.argv[1]
    checks = Checks()
    with gui_harness.Xvfb(screen="1024x768x24") as xvfb, \
            tempfile.TemporaryDirectory(prefix="tallowmere-handoff-") as root:
        env = gui_harness.fresh_environment(root, xvfb.display_name)
        connection = xvfb.connect()

        run_forged(checks, connection, env, root, executable, "descriptor 3 closed", None)
        read_end, write_end = os.pipe()
        run_forged(checks, connection, env, root, executable, "a pipe", read_end)
        os.close(read_end)
        os.close(write_end)
        stream, stream_peer = socket.socketpair(socket.AF_UNIX, socket.SOCK_STREAM)
        run_forged(checks, connection, env, root, executable, "a stream socket",
                   stream_peer.fileno())
        ours, theirs = socket.socketpair(socket.AF_UNIX, socket.SOCK_SEQPACKET)
        run_forged(checks, connection, env, root, executable, "a channel from the grandparent",
                   theirs.fileno(), relay=True)
        run_genuine(checks, connection, env, root, executable)

    print("%d failed" % checks.failures)
    sys.exit(1 if checks.failures else 0)


if __name__ == "__main__":
    main()
