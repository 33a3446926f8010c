#!/usr/bin/python3
"""Runs the title bar's benchmark under a private X server and prints its comparison.

Usage: run_title_bar_bench.py <title_bar_bench> <tallowmere> [rounds]
"""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tests", "support"))
import gui_harness  # noqa: E402


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    with gui_harness.Xvfb(screen="1024x768x24") as xvfb, \
            tempfile.TemporaryDirectory(prefix="tallowmere-bench-") as root:
        env = gui_harness.fresh_environment(root, xvfb.display_name)
        # The bar's args lines are the only output of its instances; keep the table readable.
        result = subprocess.run(sys.argv[1:], env=env, stdout=subprocess.PIPE)
        lines = [line for line in result.stdout.decode().splitlines()
                 if not line.startswith("args: ")]
        print("\n".join(lines))
    sys.exit(result.returncode)


if __name__ == "__main__":
    main()
