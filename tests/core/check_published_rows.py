#!/usr/bin/env python3
"""Fails when a published constant of the program has no row in the table of published texts
(tests/fixtures/test_support/published_texts.h) or no check in tests/core/test_published_texts.cpp
that holds it to that row, and when a row or a check names no constant of the program.

A constant is known as published when it is an array (a text, or an array of texts or of records)
named k... and declared in a header under uninstall/, as `constexpr ... kName[...]` or
`extern const ... kName[...]`; NOT_PUBLISHED names the few that are not, each with its reason.
A text array kept `static` at file scope in a source file under uninstall/ fails as well: out of
the table's reach, it would be published unbound.

    check_published_rows.py SOURCE_ROOT
"""
import pathlib
import re
import sys

NOT_PUBLISHED = {
    # Windows reads it, no person or program of the package: test_protected_folder.cpp holds it
    # to what each of its entries means.
    "kProtectedFolderSecurity": "the protected folders' security descriptor",
}

DECLARATION = re.compile(r"^\s*(?:constexpr|extern\s+const)\s[^;=(]*?\b(k\w+)\s*\[", re.MULTILINE)
TABLE_ROW = re.compile(r"^\s*constexpr\s[^;=(]*?\b(k\w+)\s*\[", re.MULTILINE)
HIDDEN_TEXT = re.compile(r"^static\s+const\s+(?:char|wchar_t)\b[^;=(]*?\b(k\w+)\s*\[", re.MULTILINE)
CHECK = re.compile(r"\b(?:ROW|ROWS|WIDE_ROW)\((k\w+)\)")


def main(root):
    root = pathlib.Path(root)
    constants = set()
    for header in sorted((root / "uninstall").rglob("*.h")):
        constants.update(DECLARATION.findall(header.read_text()))
    if not constants:
        print("no constant found under %s/uninstall" % root, file=sys.stderr)
        return 1
    table_path = root / "tests" / "fixtures" / "test_support" / "published_texts.h"
    test_path = root / "tests" / "core" / "test_published_texts.cpp"
    rows = set(TABLE_ROW.findall(table_path.read_text()))
    checks = set(CHECK.findall(test_path.read_text()))
    problems = []
    for source in sorted((root / "uninstall").rglob("*.cpp")):
        for name in HIDDEN_TEXT.findall(source.read_text()):
            problems.append("%s is static in %s: name it in the module's header and give it a row"
                            % (name, source.relative_to(root)))
    for name in sorted(set(NOT_PUBLISHED) - constants):
        problems.append("%s is listed as not published but is no constant of the program" % name)
    published = constants - set(NOT_PUBLISHED)
    for name in sorted(published - rows):
        problems.append("%s has no row in %s" % (name, table_path.name))
    for name in sorted(published - checks):
        problems.append("%s is held to no row in %s" % (name, test_path.name))
    for name in sorted(rows - published):
        problems.append("the row %s names no published constant of the program" % name)
    for name in sorted(checks - published):
        problems.append("the check of %s names no published constant of the program" % name)
    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        return 1
    print("%d published constants, each with its row and its check" % len(published))
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
