#!/usr/bin/env bash
# The README's test command: set-up, the three builds, then every test under Wine, each scenario
# in a throwaway prefix cloned from a template made at the start of the run:
#   build/x86_64      the component suites as 64-bit programs, and the shipped 32-bit uninstaller
#                     end to end on the 64-bit Windows machine (WOW64, with its native helper)
#   build/i686-tests  the component suites as the 32-bit programs that ship (WOW64), and the
#                     shipped uninstaller end to end on the 32-bit Windows machine
# The two trees' tests run side by side, so that neither waits for the other's longest entries,
# each ctest with half of JOBS jobs (JOBS: default the processors this shell may use): together
# as many tests at once as one tree had alone. Twice as many crowd the processors: a 32-bit
# scenario's programs, each through qemu, took two to three times as long, past the bounds of
# the harness's waits. ctest's load threshold (TEST_LOAD, when set, given to both) follows the
# one-minute load average, which lags, and left a fifth of the processors idle.
# Each tree's output is printed whole once both have ended, and the exit status fails if either
# fails. Arguments go to both ctest runs (for example -R NAME).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/side_by_side.sh"
bash "$root/scripts/setup.sh"
[ "${UNINSTALL_SKIP_BUILD:-0}" = 1 ] || bash "$root/scripts/build.sh"
jobs=${JOBS:-$(nproc)}
tree_jobs=$(((jobs + 1) / 2))
ctest_arguments=(--output-on-failure --timeout 600 -j"$tree_jobs")
[ -z "${TEST_LOAD:-}" ] || ctest_arguments+=(--test-load "$TEST_LOAD")
ctest_arguments+=("$@")
test_tree() { cd "$root/build/$1" && exec ctest "${ctest_arguments[@]}"; }
tested() { echo "== tests of build/$1 (ctest exited with $2)"; }
echo "== the tests of build/x86_64 and build/i686-tests run side by side"
side_by_side test_tree tested x86_64 i686-tests
