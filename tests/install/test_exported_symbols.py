#!/usr/bin/python3
"""What the executable and its engine module export, as the dynamic loader sees it:

- neither exports code or objects of the C++ libraries it was built with (libstdc++, glibmm,
  gtkmm, sigc++, boost): a library loaded later would bind to that copy, built perhaps with
  other flags, instead of its own;
- the executable exports nothing of its own, and the module only its two entry symbols.

Usage: test_exported_symbols.py <nm> <executable> <engine module>
"""

import subprocess
import sys

FOREIGN = ("std::", "Glib::", "Gtk::", "Gdk::", "Gio::", "sigc::", "boost::", "__gnu_cxx::")
MODULE_ENTRIES = {"tallowmere_engine_build_tag", "tallowmere_make_engine_facility"}
# What the linker itself defines in any object: the ends of its sections.
LINKER_DEFINED = {"_edata", "_end", "__bss_start", "_init", "_fini", "_IO_stdin_used"}


def exported(nm, path):
    out = subprocess.run([nm, "-DC", "--defined-only", path], check=True, capture_output=True,
                         text=True).stdout
    # "<address> <type> <name>"; a demangled name may hold spaces.
    return [line.split(" ", 2)[2] for line in out.splitlines() if line.count(" ") >= 2]


def main():
    nm, executable, module = sys.argv[1:4]
    failures = []
    for path, allowed in ((executable, set()), (module, MODULE_ENTRIES)):
        names = exported(nm, path)
        foreign = [name for name in names if any(prefix in name for prefix in FOREIGN)]
        own = [name for name in names
               if name not in allowed and name not in LINKER_DEFINED and name not in foreign]
        missing = sorted(allowed - set(names))
        for what, found in (("exports symbols of the C++ libraries", foreign),
                            ("exports symbols beyond its entries", own),
                            ("does not export its entries", missing)):
            if found:
                failures.append(path)
                print("FAIL %s %s (%d), such as:\n  %s"
                      % (path, what, len(found), "\n  ".join(found[:10])))
        if path not in failures:
            print("ok   %s exports %s" % (path, ", ".join(sorted(set(names) - LINKER_DEFINED))
                                          or "nothing"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
