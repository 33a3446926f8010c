#!/usr/bin/python3
"""The Debian package as a packager checks it: made by CPack from this build, then

- lintian finds no error and no warning in the package or its debug symbols package
  (informational tags are listed, and allowed);
- the package's ELF files are stripped, and each one's debug symbols are in the debug symbols
  package under /usr/lib/debug/.build-id, by its build id;
- the changelog's entry, the control file and the debug package's dependency carry the
  project's version; the copyright file is machine-readable.

Skipped where lintian is not installed (scripts/install-deps --tests installs it).

Usage: test_package.py <cpack> <build folder> <work folder> <project version>
"""

import gzip
import os
import re
import shutil
import subprocess
import sys

SKIP = 77
NAME = "tallowmere"
DEP5 = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"

failures = []


def check(condition, message):
    print("%-4s %s" % ("ok" if condition else "FAIL", message), flush=True)
    if not condition:
        failures.append(message)
    return condition


def run(*command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, **kwargs)


def elf_files(root):
    for folder, _, files in os.walk(root):
        for name in files:
            path = os.path.join(folder, name)
            if not os.path.islink(path):
                with open(path, "rb") as file:
                    if file.read(4) == b"\x7fELF":
                        yield path


def sections(path):
    return set(re.findall(r"\] (\.\S+)", run("readelf", "-SW", path).stdout))


def build_id(path):
    found = re.search(r"Build ID: ([0-9a-f]+)", run("readelf", "-n", path).stdout)
    return found.group(1) if found else None


def control_field(deb, field):
    return run("dpkg-deb", "-f", deb, field).stdout.strip()


def check_debug_symbols(main_root, debug_root):
    binaries = list(elf_files(main_root))
    check(len(binaries) == 2, "the package holds the executable and its engine module: %s"
          % sorted(os.path.relpath(path, main_root) for path in binaries))
    for path in binaries:
        name = os.path.relpath(path, main_root)
        found = sections(path)
        check(not {".symtab", ".debug_info"} & found, name + " is stripped")
        identity = build_id(path)
        if not check(identity, name + " has a build id"):
            continue
        debug = os.path.join(debug_root, "usr/lib/debug/.build-id", identity[:2],
                             identity[2:] + ".debug")
        check(os.path.isfile(debug) and ".debug_info" in sections(debug),
              "%s: its debug symbols are in the debug package by its build id" % name)


def check_documents(main_root, version):
    docs = os.path.join(main_root, "usr/share/doc", NAME)
    with gzip.open(os.path.join(docs, "changelog.gz"), "rt") as changelog:
        first = changelog.readline().strip()
    check(first.startswith(f"{NAME} ({version}) "),
          f"the changelog's entry is for version {version}: {first!r}")
    with open(os.path.join(docs, "copyright")) as copyright_file:
        check(copyright_file.readline().strip() == DEP5, "the copyright file is DEP-5")


def lintian(*packages):
    result = run("lintian", "--display-info", "--tag-display-limit", "0", *packages)
    print(result.stdout, result.stderr, sep="", flush=True)
    tags = [line for line in result.stdout.splitlines() if re.match(r"[EWIPXON]: ", line)]
    serious = [line for line in tags if line[:2] in ("E:", "W:")]
    check(not serious, "lintian reports no error and no warning: %s" % serious)
    check(result.returncode in (0, 2) or serious,
          "lintian ran (status %d): %s" % (result.returncode, result.stderr.strip()[-300:]))
    informational = sorted({line.split(": ", 2)[2].split()[0] for line in tags
                            if line.startswith("I:")})
    print("informational tags: %s" % (", ".join(informational) or "none"), flush=True)


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    cpack, build, work, version = sys.argv[1:5]
    if shutil.which("lintian") is None:
        print("skipped: lintian is not installed (scripts/install-deps --tests installs it)",
              flush=True)
        sys.exit(SKIP)
    work = os.path.abspath(work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    made = run(cpack, "--config", os.path.join(build, "CPackConfig.cmake"), "-B", work)
    if not check(made.returncode == 0, "cpack makes the packages"):
        print(made.stdout, made.stderr, flush=True)
        sys.exit(1)
    arch = run("dpkg", "--print-architecture").stdout.strip()
    deb = os.path.join(work, f"{NAME}_{version}_{arch}.deb")
    ddeb = os.path.join(work, f"{NAME}-dbgsym_{version}_{arch}.ddeb")
    if not (check(os.path.isfile(deb), "the package " + os.path.basename(deb)) &
            check(os.path.isfile(ddeb), "the debug symbols package " + os.path.basename(ddeb))):
        print(sorted(os.listdir(work)), made.stdout, flush=True)
        sys.exit(1)
    check(control_field(deb, "Version") == version, "the package's version is " + version)
    check(control_field(ddeb, "Depends") == f"{NAME} (= {version})",
          "the debug package depends on this very package: " + control_field(ddeb, "Depends"))
    roots = {}
    for name, package in (("main", deb), ("debug", ddeb)):
        roots[name] = os.path.join(work, "unpacked", name)
        os.makedirs(roots[name])
        subprocess.run(["dpkg-deb", "-x", package, roots[name]], check=True)
    check_debug_symbols(roots["main"], roots["debug"])
    check_documents(roots["main"], version)
    lintian(deb, ddeb)
    print("%d failed" % len(failures), flush=True)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
