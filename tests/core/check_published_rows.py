#!/usr/bin/env python3
"""Fails when a record constant of the program (a `constexpr char k...Record[]` in a header under
uninstall/) has no row in tests/core/test_published_texts.cpp, so that a new record cannot stay
unbound to its published text.

    check_published_rows.py SOURCE_ROOT
"""
import pathlib
import re
import sys


def main(root):
    root = pathlib.Path(root)
    constants = set()
    for header in sorted((root / "uninstall").rglob("*.h")):
        constants.update(re.findall(r"constexpr\s+char\s+(k\w+Record)\s*\[\]", header.read_text()))
    table = (root / "tests" / "core" / "test_published_texts.cpp").read_text()
    rows = set(re.findall(r"ROW\((k\w+Record),", table))
    if not constants:
        print("no record constant found under %s/uninstall" % root, file=sys.stderr)
        return 1
    missing = sorted(constants - rows)
    unknown = sorted(rows - constants)
    for name in missing:
        print("%s has no row in test_published_texts.cpp" % name, file=sys.stderr)
    for name in unknown:
        print("the row %s names no record constant of the program" % name, file=sys.stderr)
    if missing or unknown:
        return 1
    print("%d record constants, each with its row" % len(constants))
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
