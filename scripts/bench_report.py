#!/usr/bin/env python3
"""The benchmark's table of full runs, from what scripts/bench.sh saved.

    bench_report.py RESULTS [--tools-ms MS] [--empty-runs "MS MS ..."]

RESULTS has a line per machine: its name, the seconds its build took, the machine builder's
`run` output (lines "key value") and the copy of the install log, which is there for a look and
is not read here: the run output already says when each phase's last record was written, as the
test fixtures read the log. --tools-ms is the nine tool runs' total, timed on this machine;
--empty-runs the wall times of the runs on the empty machine.
"""
import argparse
import sys

# The run output's keys for the marks that bound the phases, in the order of the run.
PHASE_ENDS = ("prep_end", "devices_end", "packages_end")


def ms_of_day(stamp):
    hours, minutes, seconds = stamp.split(":")
    return (int(hours) * 60 + int(minutes)) * 60000 + float(seconds) * 1000


def read_run(path):
    with open(path) as run_file:
        return dict(line.split(" ", 1) for line in run_file.read().splitlines() if " " in line)


def mark(run, key, path):
    if key not in run:
        sys.exit(f"bench_report: {path} has no {key} line (not this tree's machine builder's"
                 " run output?)")
    return None if run[key] == "none" else ms_of_day(run[key])


def phase_cells(run, path):
    """Each phase's span and share of the wall time, measured from the end of the last phase
    the log showed; "-" for a phase whose last record the log lacks."""
    wall = float(run["wall_ms"])
    previous = mark(run, "started", path)
    cells = []
    for key in PHASE_ENDS + ("ended",):
        end = mark(run, key, path)
        if end is None:
            cells.append("-")
            continue
        span = end - previous
        cells.append(f"{span:.0f} {100 * span / wall:3.0f}%")
        previous = end
    return wall, cells


def milliseconds(text):
    return float(text or 0)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("results")
    parser.add_argument("--tools-ms", type=milliseconds, default=0.0)
    parser.add_argument("--empty-runs", default="")
    args = parser.parse_args()
    tools_ms = args.tools_ms
    empty_runs = [int(value) for value in args.empty_runs.split()]

    floor = tools_ms + 100 + 101 * 2
    print()
    print("full run of the uninstaller under Wine (ms); phases from the install log's timestamps")
    print(f"{'machine':<21} {'wall':>6} {'floor':>6} {'prep':>12} {'devices':>12} {'packages':>12} {'rest':>12} {'script':>7} {'build s':>8}")
    with open(args.results) as results:
        for line in results:
            row, build_s, run_path = line.split()[:3]
            run = read_run(run_path)
            wall, cells = phase_cells(run, run_path)
            removal = run.get("removal_ms", "-").split()[0]
            print(f"{row:<21} {wall:6.0f} {floor:6.0f} {cells[0]:>12} {cells[1]:>12} {cells[2]:>12} {cells[3]:>12} {removal:>7} {float(build_s):8.1f}")
    print()
    if empty_runs:
        print(f"{'empty':<21} {sorted(empty_runs)[len(empty_runs) // 2]:6d} {floor:6.0f}   (median of {len(empty_runs)}: {empty_runs} ms, Wine process start included)")
    print(f"floor = nine tool runs ({tools_ms:.0f} ms measured here) + 100 ms pause + 101 animation steps of 2 ms")
    print("prep: start to the last clean-up record (process start, window, nine tools, pause, files);")
    print("devices: to the last device removal (threads, window shown, notice, enumeration);")
    print("packages: to the last package removed; rest: the remaining INF candidates, registry,")
    print("notice release, the bar's run to 100 %, the script's start and the exit.")
    print("script: from the exit until the install directory and the script were gone.")


if __name__ == "__main__":
    main()
