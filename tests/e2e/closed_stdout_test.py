#!/usr/bin/python3
"""A standard output that nobody reads (`tallowmere | true`): the program's first line finds the
pipe's reader gone. The log stops there and the program goes on: its main window maps, stays,
and closing it ends the program with status 0.

Usage: closed_stdout_test.py <tallowmere executable>
"""

import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import gui_harness  # noqa: E402

STAY_SECONDS = 2
EXIT_TIMEOUT = 20


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    executable = sys.argv[1]
    problems = []
    with gui_harness.Xvfb() as xvfb, tempfile.TemporaryDirectory(prefix="tallowmere-") as root:
        connection = xvfb.connect()
        env = gui_harness.fresh_environment(root, xvfb.display_name)
        reader, writer = os.pipe()
        os.close(reader)
        with open(os.path.join(root, "stderr"), "wb") as err:
            process = subprocess.Popen([executable], env=env, stdout=writer, stderr=err,
                                       stdin=subprocess.DEVNULL)
        os.close(writer)
        try:
            windows = gui_harness.wait_for(
                lambda: gui_harness.mapped_windows_of(connection, process.pid), timeout=30)
            if not windows:
                problems.append("no main window (status %r)" % process.poll())
            else:
                time.sleep(STAY_SECONDS)
                if process.poll() is not None:
                    problems.append("ended with status %d while idle" % process.returncode)
                for window in windows:
                    gui_harness.close_window(connection, window)
                status = process.wait(timeout=EXIT_TIMEOUT)
                if status != 0:
                    problems.append("exit status %d after the close" % status)
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
    for problem in problems:
        print("FAIL " + problem, flush=True)
    if problems:
        sys.exit(1)
    print("ok   the program outlives its log's reader", flush=True)


if __name__ == "__main__":
    main()
