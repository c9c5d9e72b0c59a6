#!/usr/bin/env bash
# Benchmark of the test command itself: the set-up and builds, then the tests, each with its wall
# time and the processor time of every process it started. Each phase runs in a cgroup of its
# own, so a wineserver that leaves its parent still counts, which neither `time` nor getrusage
# sees. From these comes the floor of the whole command on N processors, its processor time
# divided by N: no scheduling of the entries goes below it, short of making them cheaper; and the
# tests phase's wall against its own floor here, with the 32-bit lane it ran in. Then the longest
# entries of the run, and each Wine entry's processor time beside its wall (in a cgroup of its
# own, bench_entries.py): the entries that mostly wait are the ones a row's load:waiting lets
# run beside the busy ones. The logs go to out/bench-tests. Figures are printed, never asserted.
#   UNINSTALL_SKIP_BUILD=1      measure the tests alone, on the trees as they are
#   BENCH_PROCESSORS="2 8"      the processor counts of the floor (default: 2, 8 and this shell's)
# Arguments go to ctest, as with scripts/test.sh. Needs root and a cgroup2 hierarchy (pure, as on
# a fresh Debian 12, or hybrid, at /sys/fs/cgroup/unified).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

hierarchy=$(awk '$3 == "cgroup2" {print $2; exit}' /proc/mounts)
if [ -z "$hierarchy" ]; then
    echo "bench_tests: no cgroup2 hierarchy is mounted (see /proc/mounts)" >&2
    exit 2
fi
out=$root/out/bench-tests
mkdir -p "$out"
groups=()
trap 'for group in "${groups[@]}"; do rmdir "$group" 2>/dev/null || true; done' EXIT

# run_in_group NAME LOG COMMAND...: runs COMMAND in a new cgroup NAME, its output into LOG,
# waits up to 60 s for the processes it left behind, and sets group_wall_s, group_cpu_s and
# group_status.
run_in_group() {
    local group=$hierarchy/uninstall-bench-$$-$1 log=$2 start populated i
    shift 2
    if ! mkdir "$group"; then
        echo "bench_tests: cannot make the cgroup $group (run as root)" >&2
        exit 2
    fi
    groups+=("$group")
    start=$(date +%s.%N)
    group_status=0
    (echo "$BASHPID" >"$group/cgroup.procs" && exec "$@") >"$log" 2>&1 || group_status=$?
    group_wall_s=$(echo "$(date +%s.%N) - $start" | bc)
    for i in $(seq 600); do
        populated=$(awk '$1 == "populated" {print $2}' "$group/cgroup.events")
        [ "$populated" = 0 ] && break
        sleep 0.1
    done
    [ "$populated" = 0 ] || echo "bench_tests: processes of $group outlived its phase by 60 s" >&2
    group_cpu_s=$(awk '$1 == "usage_usec" {printf "%.1f", $2 / 1e6}' "$group/cpu.stat")
}

builds_wall=0 builds_cpu=0
if [ "${UNINSTALL_SKIP_BUILD:-0}" != 1 ]; then
    run_in_group builds "$out/builds.log" \
        bash -c 'bash "$1/scripts/setup.sh" && bash "$1/scripts/build.sh"' bench "$root"
    if [ "$group_status" != 0 ]; then
        echo "bench_tests: the set-up or a build failed (exit code $group_status):" \
            "$out/builds.log" >&2
        exit 1
    fi
    builds_wall=$group_wall_s builds_cpu=$group_cpu_s
fi
: >"$out/entry-cpu.list"
run_in_group tests "$out/tests.log" env UNINSTALL_SKIP_BUILD=1 \
    UNINSTALL_ENTRY_CPU_LIST="$out/entry-cpu.list" bash "$root/scripts/test.sh" "$@"
tests_wall=$group_wall_s tests_cpu=$group_cpu_s tests_status=$group_status

row() { printf '%-28s wall %7.1f s   processor time %7.1f s\n' "$1" "$2" "$3"; }
echo "the test command's phases (processors here: $(nproc))"
[ "${UNINSTALL_SKIP_BUILD:-0}" = 1 ] || row "set-up and builds" "$builds_wall" "$builds_cpu"
row "tests (ctest exit $tests_status)" "$tests_wall" "$tests_cpu"
whole_wall=$(echo "$builds_wall + $tests_wall" | bc)
whole_cpu=$(echo "$builds_cpu + $tests_cpu" | bc)
row "whole" "$whole_wall" "$whole_cpu"
echo "floor of the whole on N processors (its processor time / N):"
for processors in $(printf '%s\n' ${BENCH_PROCESSORS:-2 8 $(nproc)} | sort -nu); do
    printf '  %2d processors: %7.1f s\n' "$processors" "$(echo "$whole_cpu / $processors" | bc -l)"
done
cores=$(nproc)
printf 'the tests phase against its own floor on %d processors: %.2f times\n' "$cores" \
    "$(echo "$tests_wall / ($tests_cpu / $cores)" | bc -l)"
grep -m1 '^== the 32-bit lane of this run' "$out/tests.log" | sed 's/^== //' || true
echo "longest entries (wall, seconds):"
sed -nE 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+) .* ([0-9.]+) sec$/\2 \1/p' "$out/tests.log" |
    sort -rn | head -8 | awk '{printf "  %7.1f  %s\n", $1, $2}'
python3 "$root/scripts/bench_entries.py" "$out/entry-cpu.list" "$out/tests.log" \
    "$root/build/i686-tests" "$root/build/x86_64" || true
echo "the logs: $out"
exit "$tests_status"
