#!/usr/bin/env bash
# The README's test command: set-up, the three builds, then every test under Wine, each scenario
# in a throwaway prefix cloned from a template made at the start of the run:
#   build/x86_64      the component suites as 64-bit programs, and the shipped 32-bit uninstaller
#                     end to end on the 64-bit Windows machine (WOW64, with its native helper)
#   build/i686-tests  the component suites as the 32-bit programs that ship (WOW64), and the
#                     shipped uninstaller end to end on the 32-bit Windows machine
# The two trees' tests run side by side, so that neither waits for the other's longest entries:
# each ctest with JOBS jobs (default: the processors this shell may use). Most of a scenario's
# time is spent waiting (its programs' starts, the script's pause, the bounded waits), so two
# trees of JOBS jobs each keep the processors busy; TEST_LOAD, when set, is given to both as
# --test-load (no test starts while the machine's load is above it). Each tree's output is
# printed whole once both have ended, and the exit status fails if either fails. Arguments go to
# both ctest runs (for example -R NAME).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
[ "${UNINSTALL_SKIP_BUILD:-0}" = 1 ] || bash "$root/scripts/build.sh"
jobs=${JOBS:-$(nproc)}
load=()
[ -z "${TEST_LOAD:-}" ] || load=(--test-load "$TEST_LOAD")
logs=$(mktemp -d)
pids=()
trap 'for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done; rm -rf "$logs"' EXIT
trees=(x86_64 i686-tests)
for tree in "${trees[@]}"; do
    (cd "$root/build/$tree" &&
        exec ctest --output-on-failure --timeout 600 -j"$jobs" "${load[@]}" "$@") \
        >"$logs/$tree.log" 2>&1 &
    pids+=($!)
done
echo "== the tests of build/${trees[0]} and build/${trees[1]} run side by side"
status=0
for i in "${!trees[@]}"; do
    tree_status=0
    wait "${pids[$i]}" || tree_status=$?
    statuses[$i]=$tree_status
done
pids=()
for i in "${!trees[@]}"; do
    echo "== tests of build/${trees[$i]} (ctest exited with ${statuses[$i]})"
    cat "$logs/${trees[$i]}.log"
    [ "${statuses[$i]}" = 0 ] || status=1
done
exit $status
