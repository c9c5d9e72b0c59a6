#!/usr/bin/env bash
# The README's test command: set-up, the three builds, then every test under Wine, each scenario
# in a throwaway prefix cloned from a template made at the start of the run:
#   build/x86_64      the component suites as 64-bit programs, and the shipped 32-bit uninstaller
#                     end to end on the 64-bit Windows machine (WOW64, with its native helper)
#   build/i686-tests  the component suites as the 32-bit programs that ship (WOW64), and the
#                     shipped uninstaller end to end on the 32-bit Windows machine (its entries'
#                     names begin with i686_)
# Both trees' entries run in one ctest (build/all-tests names the two trees), with JOBS entries
# at once (default: the processors this shell may use), so that no processor waits while
# entries of either tree are left: run side by side, each tree with half of them, the tree that
# ended first left its half idle, on two processors a quarter of the run. Twice as many crowd the
# processors: a 32-bit scenario's programs, each through qemu, took two to three times as long,
# past the bounds of the harness's waits. ctest's load threshold (TEST_LOAD, when set) follows
# the one-minute load average, which lags, and left a fifth of the processors idle.
# Arguments go to ctest (for example -R NAME).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
[ "${UNINSTALL_SKIP_BUILD:-0}" = 1 ] || bash "$root/scripts/build.sh"
jobs=${JOBS:-$(nproc)}
ctest_arguments=(--output-on-failure --timeout 600 -j"$jobs")
[ -z "${TEST_LOAD:-}" ] || ctest_arguments+=(--test-load "$TEST_LOAD")
ctest_arguments+=("$@")
# A CMake string: the trees' paths with their backslashes and quotes escaped.
cmake_string() { local text=${1//\\/\\\\}; echo "\"${text//\"/\\\"}\""; }
all_tests=$root/build/all-tests
mkdir -p "$all_tests"
# The 32-bit tree first: its entries are the longest (each of their programs runs through qemu),
# and on a fresh clone, with no times of an earlier run, ctest starts entries in this order.
echo "subdirs($(cmake_string "$root/build/i686-tests") $(cmake_string "$root/build/x86_64"))" \
    >"$all_tests/CTestTestfile.cmake"
echo "== the tests of build/i686-tests and build/x86_64 in one run"
cd "$all_tests" && exec ctest "${ctest_arguments[@]}"
