#!/usr/bin/python3
"""The program as a user gets it: installed with `cmake --install` into a tree of its own.

Checks that the install lists every file where it belongs and that the versioned files carry
one version; then, in the HTTPS landing sandbox under Xvfb, that the installed executable's
main window carries the desktop file's StartupWMClass, that it finds its engine module (web
views become available, a window opens with its title bar, started from the installed
executable, and the probes log), that nothing of the engine is in memory while the program
idles and all of it once a window opened, and that a press refuses a module of another build,
one without a tag, or one whose libraries do not fit together, with a clear message, the main
window working on. An engine upgraded on disk between the start and the press is loaded whole,
in its new version. Another build's module in place of the program's own is named at start,
without loading it, and the open controls stay disabled saying so; the program's own module
replaced by another build's, or removed, between the start and the press makes the press ask
for a restart, once, the controls going disabled with that reason and the program going on.

Usage: test_installed_app.py <cmake> <build folder> <work folder> <landing URL>
                             <module with a wrong tag> <module without a tag>
                             <stand-in module> <stand-in engine 1> <stand-in engine 2>
                             <the engine module's file name>
"""

import os
import re
import shutil
import subprocess
import sys
import time

if sys.argv[1] != "--inside":
    # The sandbox serves the build's landing address, which webkit_session reads at import.
    os.environ["TALLOWMERE_LANDING_URL"] = sys.argv[4]
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "webkit"))

import webkit_session as ws  # noqa: E402
from webkit_session import check  # noqa: E402

SITE = os.path.join(ws.SUPPORT, "landing", "site")
APP_ID = "org.tallowmere.Tallowmere"
# This build's module, named by its tag; another build's, named as one made at another version.
MODULE = sys.argv[10] if len(sys.argv) > 10 and sys.argv[1] != "--inside" else ""
OTHER_BUILD_MODULE = "libtallowmere-webkit-9.9.9+0therBuildTag0000.so"
MODULE_WHAT = "the engine module, in its private lib folder"
INSTALLED = {
    "the executable": r"usr/bin/tallowmere",
    MODULE_WHAT: r"usr/lib/(?:[^/]+/)?tallowmere/" + re.escape(MODULE),
    "the desktop file": r"usr/share/applications/" + re.escape(APP_ID + ".desktop"),
    "the icon": r"usr/share/icons/hicolor/scalable/apps/" + re.escape(APP_ID + ".svg"),
    "the symbolic icon":
        r"usr/share/icons/hicolor/symbolic/apps/" + re.escape(APP_ID + "-symbolic.svg"),
    "the AppStream metainfo": r"usr/share/metainfo/" + re.escape(APP_ID + ".metainfo.xml"),
    "the man page": r"usr/share/man/man1/tallowmere\.1\.gz",
}
TITLE_BAR_ARGS = re.compile(r"args: \[--tallowmere-title-bar, \d+, 40\]")
UNAVAILABLE = "Web views are unavailable: "
# The engine's libraries, in memory all together or not at all.
ENGINE_LIBRARIES = ("libwebkit2gtk-4.1.so", "libjavascriptcoregtk-4.1.so")
IDLE_SECONDS = 10


def install(cmake, build, destdir):
    """{what: installed path} after `cmake --install` into destdir with the prefix /usr."""
    result = subprocess.run([cmake, "--install", build, "--prefix", "/usr"],
                            env=dict(os.environ, DESTDIR=destdir), capture_output=True,
                            text=True)
    print(result.stdout, result.stderr, flush=True)
    check(result.returncode == 0, f"cmake --install failed with {result.returncode}")
    listed = [os.path.relpath(line.split(": ", 1)[1], destdir)
              for line in result.stdout.splitlines() if line.startswith("-- Installing: ")]
    found = {}
    for what, pattern in INSTALLED.items():
        paths = [path for path in listed if re.fullmatch(pattern, path)]
        if check(len(paths) == 1, f"{what}: listed {paths}, expected one like {pattern}"):
            found[what] = os.path.join(destdir, paths[0])
            check(os.path.isfile(found[what]), f"{what}: {found[what]} is not there")
    return found


def version_of(found):
    """The version the metainfo releases, checked against the man page's."""
    with open(found["the AppStream metainfo"]) as metainfo:
        release = re.search(r'<release version="([^"]+)"', metainfo.read())
    check(release, "the metainfo has no release")
    version = release.group(1) if release else "?"
    man = subprocess.run(["gzip", "-dc", found["the man page"]], capture_output=True,
                         text=True).stdout
    check(f'"tallowmere {version}"' in man.splitlines()[0] if man else False,
          f"the man page's header does not give version {version}")
    return version


def startup_wm_class(found):
    with open(found["the desktop file"]) as desktop:
        match = re.search(r"^StartupWMClass=(.*)$", desktop.read(), re.MULTILINE)
    check(match, "the desktop file has no StartupWMClass")
    return match.group(1) if match else "?"


def probe_results(lines):
    return [line for line in lines if line.startswith("evaluateJavaScript")]


def open_controls(app):
    """The two controls that open a web view, the icon button and the text button."""
    accessible = ws.gui_harness.accessible_app_of(app.process.pid)
    if not accessible:
        return []
    return (ws.gui_harness.push_buttons(accessible, "Open Landing Page") +
            ws.gui_harness.push_buttons(accessible, "Open WebView"))


def mapped(pid, names):
    """Which of the named libraries the process has in memory."""
    with open(f"/proc/{pid}/maps") as maps:
        text = maps.read()
    return {name for name in names if "/" + name in text}


def wait_enabled(app, name):
    controls = ws.gui_harness.wait_for(lambda: open_controls(app)) or []
    check(len(controls) == 2, f"{name}: {len(controls)} open controls")
    check(ws.gui_harness.wait_for(lambda: all(ws.gui_harness.is_enabled(c) for c in controls)),
          f"{name}: the open controls were not enabled")


def opens_from_installed_tree(connection, exe, work, url, version, wm_class):
    app = ws.App(exe, work, "installed")
    wait_enabled(app, "installed")
    time.sleep(IDLE_SECONDS)
    idle = mapped(app.process.pid, ENGINE_LIBRARIES)
    check(not idle, f"idle for {IDLE_SECONDS} s with web views available, the program maps {idle}")
    # The launcher finds its windows by this class.
    mains = ws.gui_harness.wait_for(lambda: ws.gui_harness.mapped_windows_of(
        connection, app.process.pid)) or []
    classes = [window.get_wm_class() for window in mains]
    check(classes and all(c and c[1] == wm_class for c in classes),
          f"WM_CLASS {classes}, the desktop file's StartupWMClass {wm_class}")
    app.press("Open WebView")
    check(app.wait_for_lines(lambda lines: len(probe_results(lines)) >= 6),
          "the six probes were not logged")
    lines = app.lines()
    print("\n".join(lines), flush=True)
    check(not any(line.startswith(UNAVAILABLE) for line in lines), "web views were unavailable")
    check(any(TITLE_BAR_ARGS.fullmatch(line) for line in lines), "no title-bar instance logged")
    bars = [pid for pid, path in ws.processes().items()
            if pid != app.process.pid and path == os.path.realpath(exe)]
    check(bars, "no title-bar instance runs the installed executable")
    windows = [w for w in ws.gui_harness.mapped_windows_of(connection, app.process.pid)
               if w.get_wm_name() == "WebView"]
    check(len(windows) == 1, f"{len(windows)} WebView windows")
    loaded = mapped(app.process.pid, ENGINE_LIBRARIES)
    check(loaded == set(ENGINE_LIBRARIES), f"with a window open the program maps {loaded}")
    urls = [line for line in lines if line.startswith("url: ")]
    check(urls[:1] == ["url: " + url], f"first url line {urls[:1]}, expected {url}")
    results = probe_results(lines)
    check(len(results) == 6 and results[1].endswith(f' Tallowmere/{version}"}}'),
          f"probe 2 does not end with the application name of version {version}: {results}")
    app.quit(connection)
    check(app.process.returncode == 0, f"exit status {app.process.returncode}")


def refused_at_press(connection, exe, work, name, reason):
    """Web views are found available; the press loads the module, which is refused with one
    line naming the reason, the open controls saying it, and the program goes on."""
    app = ws.App(exe, work, name)
    wait_enabled(app, name)
    app.press("Open WebView")
    refused = app.wait_for_lines(
        lambda lines: [line for line in lines if line.startswith(UNAVAILABLE)])
    if check(refused, f"{name}: no '{UNAVAILABLE}...' message"):
        check(reason in refused[0], f"{name}: {refused[0]!r} does not say {reason!r}")
        controls_say(app, name, "Reinstall Tallowmere")
    check(app.process.poll() is None, f"{name}: the program ended ({app.process.returncode})")
    checked_only_line(app, name)
    app.quit(connection)
    print("\n".join(app.lines()), flush=True)
    check(app.process.returncode == 0, f"{name}: exit status {app.process.returncode}")
    check(not any(line.startswith("url: ") for line in app.lines()), f"{name}: a page loaded")
    return app


def install_as_dpkg_does(source, target):
    """Unpacked beside, then renamed over the old file, as dpkg replaces a library."""
    shutil.copyfile(source, target + ".dpkg-new")
    os.rename(target + ".dpkg-new", target)


def upgraded_between_start_and_press(connection, exe, work, module, standin, engine_1, engine_2):
    library = os.path.join(os.path.dirname(module), "libstandin-engine.so")
    shutil.copyfile(standin, module)
    # Started with version 1 of the engine's library, upgraded to 2 before the press: the press
    # loads the module and version 2 together.
    shutil.copyfile(engine_1, library)
    app = ws.App(exe, work, "upgraded")
    wait_enabled(app, "upgraded")
    time.sleep(1)
    check(not mapped(app.process.pid, ["libstandin-engine.so"]),
          "the engine's library was mapped before any press")
    install_as_dpkg_does(engine_2, library)
    app.press("Open WebView")
    check(app.wait_for_lines(lambda lines: "stand-in engine 2 loaded" in lines),
          "the press did not load the upgraded engine whole")
    check(app.wait_for_lines(lambda lines: any(line.startswith(UNAVAILABLE) for line in lines)),
          "a module that made no facility was not reported")
    check(app.process.poll() is None, f"upgraded: the program ended ({app.process.returncode})")
    app.quit(connection)
    check(app.process.returncode == 0, f"upgraded: exit status {app.process.returncode}")
    # Caught half-way: the module of the new version beside the old library. The load fails
    # as a whole, with the missing symbol, and nothing of it runs.
    shutil.copyfile(engine_1, library)
    refused_at_press(connection, exe, work, "half_upgraded", "standin_engine_v2")
    os.remove(library)


def unavailable_lines(lines):
    return [line for line in lines if line.startswith(UNAVAILABLE)]


def controls_say(app, name, words):
    """The open controls go disabled, their tooltip (their accessible description) saying why in
    plain words, with no path; 'Clear all' still works and the program runs on."""
    controls = ws.gui_harness.wait_for(lambda: open_controls(app)) or []
    check(len(controls) == 2, f"{name}: {len(controls)} open controls")
    check(ws.gui_harness.wait_for(
        lambda: not any(ws.gui_harness.is_enabled(c) for c in controls)),
        f"{name}: an open control stays enabled")
    check(ws.gui_harness.wait_for(lambda: all(words in c.description and "/" not in c.description
                                              for c in controls)),
          f"{name}: the open controls do not say {words!r}: {[c.description for c in controls]}")
    app.press("Clear all")
    check(app.wait_for_lines(lambda lines: "Clear complete" in lines),
          f"{name}: 'Clear all' did not complete")
    check(app.process.poll() is None, f"{name}: the program ended ({app.process.returncode})")


def said_once(app, name, *naming):
    """The one line on standard error saying why web views are unavailable, naming each of
    `naming`, and no other error line."""
    said = app.wait_for_lines(unavailable_lines)
    if not check(said, f"{name}: no '{UNAVAILABLE}...' line"):
        return None
    for words in naming:
        check(words in said[0], f"{name}: {said[0]!r} does not say {words!r}")
    return said[0]


def checked_only_line(app, name):
    lines = app.lines()
    said = unavailable_lines(lines)
    check(len(said) == 1, f"{name}: web views said unavailable {len(said)} times: {said}")
    check(not any("Unhandled" in line for line in lines), f"{name}: an unhandled error: {lines}")


def another_build_at_start(connection, exe, work, module, other):
    """Another build's module where the program's own should be: known at start."""
    folder = os.path.dirname(module)
    os.remove(module)
    shutil.copyfile(other, os.path.join(folder, OTHER_BUILD_MODULE))
    app = ws.App(exe, work, "another_build")
    said = said_once(app, "another_build", folder, OTHER_BUILD_MODULE, "another build")
    if said:
        controls_say(app, "another_build", "Reinstall Tallowmere")
    check(not mapped(app.process.pid, [OTHER_BUILD_MODULE]),
          "another_build: the other build's module was loaded")
    checked_only_line(app, "another_build")
    app.quit(connection)
    print("\n".join(app.lines()), flush=True)
    check(app.process.returncode == 0, f"another_build: exit status {app.process.returncode}")
    os.remove(os.path.join(folder, OTHER_BUILD_MODULE))


def gone_before_press(connection, exe, work, module, other):
    """The program's own module there at start, then replaced by another build's as an upgrade
    would, or removed: the press asks for a restart and loads nothing."""
    folder = os.path.dirname(module)
    for name, replacement in [("upgraded_pair", other), ("removed", None)]:
        # Nothing of it is loaded before the press: any file does.
        shutil.copyfile(other, module)
        app = ws.App(exe, work, name)
        wait_enabled(app, name)
        if replacement:
            install_as_dpkg_does(replacement, os.path.join(folder, OTHER_BUILD_MODULE))
        os.remove(module)
        app.press("Open WebView")
        said = said_once(app, name, "updated", "restart the program")
        if said:
            controls_say(app, name, "Restart it")
        checked_only_line(app, name)
        app.quit(connection)
        print("\n".join(app.lines()), flush=True)
        check(app.process.returncode == 0, f"{name}: exit status {app.process.returncode}")
        check(not any(line.startswith("url: ") for line in app.lines()), f"{name}: a page loaded")
        if replacement:
            os.remove(os.path.join(folder, OTHER_BUILD_MODULE))


def inside(work, exe, module, url, version, wm_class, wrong_tag, untagged, standin, engine_1,
           engine_2):
    from Xlib import display
    ws.gui_harness.reexec_under_session_bus()
    connection = display.Display()
    opens_from_installed_tree(connection, exe, work, url, version, wm_class)
    for name, replacement, reason in [
            ("wrong_tag", wrong_tag, "not with this program"),
            ("untagged", untagged, "carries no build tag")]:
        shutil.copyfile(replacement, module)
        refused_at_press(connection, exe, work, name, reason)
    upgraded_between_start_and_press(connection, exe, work, module, standin, engine_1, engine_2)
    another_build_at_start(connection, exe, work, module, wrong_tag)
    gone_before_press(connection, exe, work, module, wrong_tag)
    ws.finish()


def main():
    if sys.argv[1] == "--inside":
        inside(sys.argv[2], *sys.argv[3:])
        return
    cmake, build, work, url, wrong_tag, untagged, standin, engine_1, engine_2 = sys.argv[1:10]
    work = os.path.abspath(work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    found = install(cmake, build, os.path.join(work, "installed"))
    if len(found) != len(INSTALLED):
        ws.finish()
    version = version_of(found)
    status = ws.outside(os.path.abspath(__file__), SITE, os.path.join(work, "session"),
                        [found["the executable"], found[MODULE_WHAT], url, version,
                         startup_wm_class(found), os.path.abspath(wrong_tag),
                         os.path.abspath(untagged), os.path.abspath(standin),
                         os.path.abspath(engine_1), os.path.abspath(engine_2)])
    if ws.failures:
        ws.finish()
    sys.exit(status)


if __name__ == "__main__":
    main()
