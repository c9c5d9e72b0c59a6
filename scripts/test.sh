#!/usr/bin/env bash
# The README's test command: set-up, the three builds, then every test under Wine, each scenario
# in a throwaway prefix cloned from a template made at the start of the run:
#   build/x86_64      the component suites as 64-bit programs, and the shipped 32-bit uninstaller
#                     end to end on the 64-bit Windows machine (WOW64, with its native helper)
#   build/i686-tests  the component suites as the 32-bit programs that ship (WOW64), and the
#                     shipped uninstaller end to end on the 32-bit Windows machine
# Arguments go to both ctest runs (for example -R NAME).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
[ "${UNINSTALL_SKIP_BUILD:-0}" = 1 ] || bash "$root/scripts/build.sh"
status=0
for tree in x86_64 i686-tests; do
    echo "== tests of build/$tree"
    (cd "$root/build/$tree" &&
        ctest --output-on-failure --timeout 600 -j"${JOBS:-$(nproc)}" "$@") || status=1
done
exit $status
