#!/usr/bin/env python3
"""The entries of a test run with their wall and processor time, for scripts/bench_tests.sh.

    bench_entries.py LIST TESTS_LOG TREE...

LIST is the file in which each Wine scenario's runner (wine-run.sh, with
UNINSTALL_ENTRY_CPU_LIST) named its cgroup, its uninstaller and its command; TESTS_LOG is
ctest's output, with each entry's wall time; the TREEs' ctest entries give each uninstaller and
command their entry's name. Prints the longest entries, and those that spent most of their wall
time waiting (processor time under a third of it): the ones a row's load:waiting lets run beside
the busy entries, unless their outcome depends on a program ending within a bound; every entry
goes to LIST.table. Removes the cgroups. Figures are printed, never asserted.
"""
import json
import os
import re
import subprocess
import sys

WAITING_SHARE = 1 / 3


def usage_s(group):
    try:
        with open(os.path.join(group, "cpu.stat")) as stat:
            for line in stat:
                key, value = line.split()
                if key == "usage_usec":
                    return int(value) / 1e6
    except OSError:
        pass
    return None


def names_by_command(trees):
    names = {}
    for tree in trees:
        result = subprocess.run(["ctest", "--show-only=json-v1"], cwd=tree, capture_output=True,
                                text=True)
        if result.returncode != 0:
            continue
        for test in json.loads(result.stdout).get("tests", []):
            command = test.get("command") or []
            uninstaller = ""
            for prop in test.get("properties", []):
                if prop.get("name") == "ENVIRONMENT":
                    for setting in prop.get("value") or []:
                        if setting.startswith("UNINSTALL_UNINSTALLER_EXE="):
                            uninstaller = setting.partition("=")[2]
            names["\t".join([uninstaller] + command[1:])] = test["name"]
    return names


def main():
    listing, log, trees = sys.argv[1], sys.argv[2], sys.argv[3:]
    walls, loads = {}, {}
    with open(log, errors="replace") as file:
        for line in file:
            found = re.match(r"^ *\d+/\d+ Test +#\d+: (\S+) .* ([0-9.]+) sec$", line)
            if found:
                walls[found.group(1)] = float(found.group(2))
    names = names_by_command(trees)
    rows = []
    try:
        with open(listing) as file:
            lines = file.read().splitlines()
    except OSError:
        lines = []
    for line in lines:
        group, _, command = line.partition("\t")
        cpu = usage_s(group)
        try:
            os.rmdir(group)
        except OSError:
            pass
        name = names.get(command, command)
        if cpu is not None and name in walls:
            rows.append((walls[name], cpu, name))
    if not rows:
        print("no entry's processor time was counted (%s)" % listing)
        return 0
    rows.sort(reverse=True)
    with open(listing + ".table", "w") as table:
        for wall, cpu, name in rows:
            table.write("%.2f\t%.2f\t%s\n" % (wall, cpu, name))
    print("longest Wine entries (wall, processor time, seconds):")
    for wall, cpu, name in rows[:10]:
        print("  %7.1f %7.1f  %s" % (wall, cpu, name))
    waiting = [(w, c, n) for w, c, n in rows if w >= 5 and c < w * WAITING_SHARE]
    print("entries of 5 s or more that ran under a third of their wall time (%d, %.0f s wall, "
          "%.0f s processor time):" % (len(waiting), sum(w for w, _, _ in waiting),
                                        sum(c for _, c, _ in waiting)))
    for wall, cpu, name in waiting:
        print("  %7.1f %7.1f  %s" % (wall, cpu, name))
    return 0


if __name__ == "__main__":
    sys.exit(main())
