#!/usr/bin/python3
"""End-to-end test of the program's entry: the real executable under a private X server.

For each argument list: the first stdout line is the args line, byte for byte, and nothing
else is written; the main window maps; a user's close ends the program with status 0. For a
few lists, AT-SPI shows "Clear all" enabled at once and both open controls enabled once the
web-view facility has answered. Where the page sandbox cannot start, web views stay
unavailable: the rest is checked all the same, and the test then reports itself skipped.

Usage: entry_test.py <path of tallowmere>
"""

import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import gui_harness  # noqa: E402

WINDOW_TIMEOUT = 20
ENABLE_TIMEOUT = 20
EXIT_TIMEOUT = 10

ARGUMENT_LISTS = [
    ("no arguments", [], "accessibility"),
    ("x", [b"x"], "accessibility"),
    ("--help", [b"--help"], None),
    ("--help-all", [b"--help-all"], None),
    ("--gtk-debug=all", [b"--gtk-debug=all"], "accessibility"),
    ("--display=:5", [b"--display=:5"], None),
    ("-x", [b"-x"], None),
    ("empty string", [b""], None),
    ("100 kB argument", [b"a" * 100_000], None),
    ("not UTF-8", [b"\xff\xfe", b"caf\xe9", b"\xc3("], None),
]


def args_line(args):
    return b"args: [" + b", ".join(args) + b"]\n"


def check_controls(pid, web_views):
    """Problems with the open and clear controls, as AT-SPI reports them; the open controls must
    become enabled where web views work."""
    app = gui_harness.wait_for(lambda: gui_harness.accessible_app_of(pid), timeout=WINDOW_TIMEOUT)
    if app is None:
        return ["the program never appeared on the accessibility bus"]
    clear = gui_harness.wait_for(lambda: gui_harness.push_buttons(app, "Clear all"), timeout=5)
    if not clear or len(clear) != 1:
        return ["expected one 'Clear all' push button, found %d" % len(clear or [])]
    problems = []
    if not gui_harness.is_enabled(clear[0]):
        problems.append("'Clear all' is not enabled at start")
    opens = gui_harness.wait_for(
        lambda: (lambda found: found if len(found) == 2 else None)(
            gui_harness.push_buttons(app, "Open Landing Page") +
            gui_harness.push_buttons(app, "Open WebView")), timeout=5)
    if not opens:
        return problems + ["expected the 'Open Landing Page' icon button and 'Open WebView'"]
    if web_views and not gui_harness.wait_for(lambda: all(gui_harness.is_enabled(b) for b in opens),
                                timeout=ENABLE_TIMEOUT):
        problems.append("the open controls were still disabled after %d s" % ENABLE_TIMEOUT)
    return problems


def run_case(xvfb, connection, executable, args, accessibility, web_views):
    problems = []
    with tempfile.TemporaryDirectory(prefix="tallowmere-e2e-") as root:
        env = gui_harness.fresh_environment(root, xvfb.display_name)
        stdout_path = os.path.join(root, "stdout")
        stderr_path = os.path.join(root, "stderr")
        with open(stdout_path, "wb") as out, open(stderr_path, "wb") as err:
            process = subprocess.Popen([os.fsencode(executable)] + args, env=env,
                                       stdout=out, stderr=err, stdin=subprocess.DEVNULL)
        try:
            windows = gui_harness.wait_for(
                lambda: gui_harness.mapped_windows_of(connection, process.pid),
                timeout=WINDOW_TIMEOUT)
            if not windows:
                problems.append("no mapped top-level window within %d s" % WINDOW_TIMEOUT)
            else:
                if accessibility:
                    problems += check_controls(process.pid, web_views)
                for window in windows:
                    gui_harness.close_window(connection, window)
            try:
                status = process.wait(timeout=EXIT_TIMEOUT)
                if status != 0:
                    problems.append("exit status %d after the close" % status)
            except subprocess.TimeoutExpired:
                problems.append("still running %d s after the close" % EXIT_TIMEOUT)
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
        with open(stdout_path, "rb") as out:
            stdout = out.read()
        expected = args_line(args)
        if not stdout.startswith(expected):
            problems.append("first stdout line is %r, expected %r"
                            % (stdout.split(b"\n", 1)[0][:200], expected[:200]))
        elif stdout != expected:
            problems.append("unexpected stdout after the args line: %r" % stdout[len(expected):][:500])
        if problems:
            with open(stderr_path, "rb") as err:
                problems.append("stderr: %r" % err.read()[-2000:])
    return problems


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    gui_harness.reexec_under_session_bus()
    executable = sys.argv[1]
    skip = gui_harness.web_views_skip_reason()
    failures = 0
    with gui_harness.Xvfb() as xvfb:
        connection = xvfb.connect()
        for name, args, accessibility in ARGUMENT_LISTS:
            started = time.monotonic()
            problems = run_case(xvfb, connection, executable, args, accessibility, not skip)
            verdict = "FAIL" if problems else "ok"
            print("%-4s %s (%.1f s)" % (verdict, name, time.monotonic() - started), flush=True)
            for problem in problems:
                print("     " + problem, flush=True)
            failures += bool(problems)
    if failures:
        sys.exit(1)
    if skip:
        print(skip + " (the open controls' enabling was not checked)", flush=True)
        sys.exit(gui_harness.SKIP)
    sys.exit(0)


if __name__ == "__main__":
    main()
