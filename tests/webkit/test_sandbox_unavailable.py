#!/usr/bin/python3
"""Where the engine's page sandbox cannot start, web views are unavailable, and say why.

The program runs in a user namespace of its own in which no new user or mount namespace can be
made any more: bubblewrap always needs a mount namespace (and a user namespace when not run as
root), so it fails there as where a kernel turns unprivileged user namespaces off, and the
engine would abort on its first page process. Checks that the program says so in one line that
names the engine's switch, keeps both open controls disabled and starts no page process; and
that the open controls' tooltips say in plain words, with no path, what is missing and what to
do; and that with that switch set it warns
once instead, enables them and loads the page unsandboxed.
The same where the runtime folder is too deep for the engine's bus proxy socket, which would
otherwise make the engine abort the program on its first page.

Usage: test_sandbox_unavailable.py <tallowmere executable> <work folder>
"""

import os

import webkit_session as ws
from webkit_session import check

SITE = os.path.join(ws.SUPPORT, "landing", "site")
SWITCH = "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS"
NO_NAMESPACES = ["unshare", "--user", "--map-root-user", "sh", "-c",
                 "echo 0 >/proc/sys/user/max_user_namespaces && "
                 "echo 0 >/proc/sys/user/max_mnt_namespaces && exec \"$0\""]


def buttons(app, name, count):
    def find():
        accessible = ws.gui_harness.accessible_app_of(app.process.pid)
        found = ws.gui_harness.push_buttons(accessible, name) if accessible else []
        return found if len(found) == count else None
    found = ws.gui_harness.wait_for(find, timeout=20)
    check(found, f"expected {count} '{name}' push button(s)")
    return found or []


def reported_unavailable(app, naming, tip):
    """Checks the program's one line saying web views are unavailable, naming what failed, the
    disabled open controls, and that it runs on without a page process."""
    said = app.wait_for_lines(
        lambda lines: [line for line in lines if line.startswith("Web views are unavailable")])
    check(said, "no line on standard error says web views are unavailable")
    if said:
        check(len(said) == 1, f"said more than once: {said}")
        check(naming in said[0] and f"{SWITCH}=1" in said[0],
              f"the line names neither what failed nor the switch: {said[0]}")
    # Both open controls: the icon button and the text button.
    opens = buttons(app, "Open Landing Page", 1) + buttons(app, "Open WebView", 1)
    # The answer has reached the controls once their tooltips say why.
    ws.gui_harness.wait_for(lambda: all(tip in b.description for b in opens))
    check(not any(ws.gui_harness.is_enabled(b) for b in opens),
          "an open control is enabled although pages cannot be sandboxed")
    # Their tooltip, which is their accessible description, says it in plain words, with what
    # to do; the details, paths included, are the line's.
    check(all(tip in b.description and "/" not in b.description for b in opens),
          f"the open controls do not say why in plain words: {[b.description for b in opens]}")
    check(all(ws.gui_harness.is_enabled(b) for b in buttons(app, "Clear all", 1)),
          "'Clear all' is not enabled")
    check(app.process.poll() is None, "the program ended")
    check(not ws.web_processes(), "a page process was started")


def without_sandbox(exe, work, connection):
    app = ws.App(exe, work, "no-sandbox", launcher=NO_NAMESPACES)
    reported_unavailable(app, "bwrap", "Install the bubblewrap and xdg-dbus-proxy packages")
    app.quit(connection)


def deep_runtime_folder(exe, work, connection):
    runtime = os.path.join(work, "runtime-" + "deep" * 25)
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    app = ws.App(exe, work, "deep-runtime", env=dict(os.environ, XDG_RUNTIME_DIR=runtime))
    reported_unavailable(app, "XDG_RUNTIME_DIR", "runtime folder has too long a name")
    app.quit(connection)


def with_switch(exe, work, connection):
    env = dict(os.environ, **{SWITCH: "1"})
    app = ws.App(exe, work, "switch", launcher=NO_NAMESPACES, env=env)
    app.press("Open WebView")
    probes = app.wait_for_lines(
        lambda lines: len([line for line in lines if line.startswith("evaluateJavaScript")]) >= 6)
    check(probes, "the page did not run its probes without the sandbox")
    lines = app.lines()
    warnings = [line for line in lines if SWITCH in line]
    check(len(warnings) == 1 and "unsandboxed" in warnings[0],
          f"expected one warning that pages run unsandboxed, got {warnings}")
    check(not any(line.startswith("Web views are unavailable") for line in lines),
          "web views were reported unavailable with the switch set")
    app.quit(connection)


def inside(exe, work):
    from Xlib import display
    ws.gui_harness.reexec_under_session_bus()
    connection = display.Display()
    without_sandbox(exe, work, connection)
    deep_runtime_folder(exe, work, connection)
    with_switch(exe, work, connection)
    ws.finish()


if __name__ == "__main__":
    # It makes the sandbox fail itself, and runs pages unsandboxed with the engine's switch.
    ws.main(__file__, SITE, inside, needs_web_views=False)
