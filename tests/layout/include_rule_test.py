#!/usr/bin/env python3
"""The source tree's dependency rule, as the README's Layout states it: each folder under src/
includes only its own headers and those of the folders it may use.

Usage: include_rule_test.py <source folder>. Lists each include that breaks the rule, and fails
if there is any.
"""

import os
import re
import sys

# Folder -> the folders it may include besides its own (a folder covers its subfolders unless
# they have a line of their own).
ALLOWED = {
    "core": [],
    "glib": ["core"],
    "app/state": ["core"],
    "app/ui": ["core", "glib", "app/state", "engine_loader"],
    "engine_abi": ["core"],
    "engine_loader": ["core", "glib", "engine_abi"],
    "titlebar/protocol": ["core", "glib"],
    "titlebar/bar": ["core", "glib", "titlebar/protocol"],
    "titlebar/host": ["core", "glib", "titlebar/protocol"],
    "engine/context": ["core", "glib"],
    "engine/scripts": ["core", "glib", "engine/context"],
    "engine/page_rules": ["core", "glib", "engine/context", "engine/scripts"],
    "engine/health": ["core", "glib", "engine/context", "engine/scripts", "engine/page_rules"],
    "engine/window/notices": ["core", "glib", "engine/health"],
    "engine/window": ["core", "glib", "titlebar/protocol", "titlebar/host", "engine/context",
                      "engine/scripts", "engine/page_rules", "engine/health",
                      "engine/window/notices"],
    "engine": ["core", "glib", "engine_abi", "titlebar/protocol", "titlebar/host",
               "engine/context", "engine/scripts", "engine/page_rules", "engine/health",
               "engine/window", "engine/window/notices"],
    "": ["core", "app/state", "app/ui", "engine_loader", "titlebar/bar"],  # main.cpp
}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def folder_of(path):
    """The most specific folder of ALLOWED that holds path (relative to src/)."""
    parts = os.path.dirname(path).split("/")
    while parts:
        candidate = "/".join(parts)
        if candidate in ALLOWED:
            return candidate
        parts.pop()
    return ""


def main():
    os.chdir(sys.argv[1])
    breaks = 0
    for root, _, files in sorted(os.walk("src")):
        for name in sorted(files):
            if not name.endswith((".cpp", ".hpp", ".h", ".c")):
                continue
            path = os.path.relpath(os.path.join(root, name), "src")
            mine = folder_of(path)
            with open(os.path.join(root, name), encoding="utf-8") as f:
                for included in INCLUDE.findall(f.read()):
                    if not os.path.exists(os.path.join("src", included)):
                        continue
                    theirs = folder_of(included)
                    if theirs != mine and theirs not in ALLOWED[mine]:
                        print(f"{path} ({mine or 'src'}) includes {included} ({theirs})")
                        breaks += 1
    print(f"{breaks} includes break the rule")
    sys.exit(1 if breaks else 0)


if __name__ == "__main__":
    main()
