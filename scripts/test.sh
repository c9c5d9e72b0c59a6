#!/usr/bin/env bash
# The README's test command: set-up, the three builds, then every test under Wine, each scenario
# in a throwaway prefix cloned from a template made at the start of the run:
#   build/x86_64      the component suites as 64-bit programs, and the shipped 32-bit uninstaller
#                     end to end on the 64-bit Windows machine (WOW64, with its native helper)
#   build/i686-tests  the component suites as the 32-bit programs that ship (WOW64), and the
#                     shipped uninstaller end to end on the 32-bit Windows machine (its entries'
#                     names begin with i686_)
# Both trees' entries run in one ctest (build/all-tests names the two trees), so that no processor
# waits while entries of either tree are left: run side by side, each tree with half of them, the
# tree that ended first left its half idle, on two processors a quarter of the run.
# Each entry takes one of two resources (its RESOURCE_GROUPS: suite_entries.py, tests/CMakeLists.txt):
# a busy slot, of which the run has one and a half or two for each of its JOBS processors
# (default: the processors this shell may use; by lane, below), or, when it mostly waits (for a
# bound of the test's own, a child that never ends), a waiting slot (TEST_WAITING, below). So the
# busy entries fill the processors and the waiting ones run beside them: with one slot per entry,
# an entry that waited 20 s for a bound held a processor for those 20 s, and on two processors the
# tests phase took three times what its processor time sets. ctest's load threshold (TEST_LOAD,
# when set) follows the one-minute load average, which lags, and left a fifth of the processors
# idle.
# Arguments go to ctest (for example -R NAME).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
[ "${UNINSTALL_SKIP_BUILD:-0}" = 1 ] || bash "$root/scripts/build.sh"
# The lane the set-up found (scripts/i386_lane.py): in the kernel's, ctest and every program it
# starts run where no binfmt_misc entry takes a 32-bit program, so that none runs through qemu;
# the machine's own entries stay as they are, for every other program on it.
decision=$(python3 "$root/scripts/i386_lane.py" decide)
read -r lane lane_how lane_why <<<"$decision"
in_lane=()
[ "$lane_how" != own-binfmt ] || in_lane=(python3 "$root/scripts/i386_lane.py" run)
export UNINSTALL_I386_LANE=$lane
jobs=${JOBS:-$(nproc)}
# Busy entries per processor: on the kernel's lane most Wine entries run on a processor for 40 to
# 60 % of their wall (bench_tests.sh), and one per processor left 45 % of five processors idle
# (135 s for 372 processor-seconds; two: 94 s for 390), so two run at once on each. On qemu's
# lane, one and a half (three on two processors, the count rounded down): the 32-bit machine's
# scenarios run 75-95 % of their wall, every program emulated, but the 64-bit machine's
# end-to-end runs about 60 %, each waiting out the self-removal script's 2 s pause, and one per
# processor left a quarter of two of them idle (363 s for 547 processor-seconds; one and a half:
# 313 s for 558). Two per processor once crowded the 32-bit scenarios past the bounds of the
# harness's waits.
per_processor=${TEST_PER_PROCESSOR:-$([ "$lane" = kernel ] && echo 2 || echo 1.5)}
slots=$(awk -v jobs="$jobs" -v each="$per_processor" \
    'BEGIN { n = int(jobs * each); print n < 1 ? 1 : n }')
# Waiting slots: twice the processors. A waiting entry runs about a tenth of its wall, so they
# cost the busy ones a fifth of a processor each at most; with as many as processors, on two of
# them the waiting entries queued (some 300 entry-seconds of them) and the run's last 15 s were
# two of them alone.
waiting=${TEST_WAITING:-$((2 * jobs))}
all_tests=$root/build/all-tests
mkdir -p "$all_tests"
printf '{"version": {"major": 1, "minor": 0}, "local": [{"processors": [{"id": "0", "slots": %d}], "waiting": [{"id": "0", "slots": %d}]}]}\n' \
    "$slots" "$waiting" >"$all_tests/resources.json"
ctest_arguments=(--output-on-failure --timeout 600 -j"$((slots + waiting))"
                 --resource-spec-file "$all_tests/resources.json")
[ -z "${TEST_LOAD:-}" ] || ctest_arguments+=(--test-load "$TEST_LOAD")
ctest_arguments+=("$@")
# A CMake string: the trees' paths with their backslashes and quotes escaped.
cmake_string() { local text=${1//\\/\\\\}; echo "\"${text//\"/\\\"}\""; }
# The 32-bit tree first: its entries are the longest (each of their programs is 32-bit, on the
# emulator's lane through qemu), and on a fresh clone, with no times of an earlier run, ctest starts entries in this order.
echo "subdirs($(cmake_string "$root/build/i686-tests") $(cmake_string "$root/build/x86_64"))" \
    >"$all_tests/CTestTestfile.cmake"
echo "== $lane_why"
echo "== the tests of build/i686-tests and build/x86_64 in one run: $jobs processors," \
     "$slots busy slots ($per_processor per processor), and $waiting waiting slots"
status=0
cd "$all_tests"
${in_lane[@]+"${in_lane[@]}"} ctest "${ctest_arguments[@]}" || status=$?
echo "== the 32-bit lane of this run: $lane ($lane_how); ctest exit $status"
exit "$status"
