#!/usr/bin/env bash
# Builds the three trees from one source tree:
#   build/i686        the shipped 32-bit uninstaller (with its x86_64 helper inside)
#   build/i686-tests  the same sources 32-bit with the suites and fixtures: the 32-bit Windows
#                     machine, and the component suites as WOW64 processes; it carries the helper
#                     build/i686 built from these same sources (built once, not twice)
#   build/x86_64      the same sources for x86_64 with the suites, the fixtures of the 64-bit
#                     machine, and the end-to-end runs of the shipped file
# The two test trees take only paths from each other (their tests run the other's files), so
# they build side by side once build/i686 is built; each one's output is printed whole after.
# The test trees' builds list their suites' cases under Wine, the 32-bit tree's as 32-bit programs:
# they run in the set-up's 32-bit lane, as the tests do (scripts/i386_lane.sh), which on the
# kernel's lane spares each listing qemu's start.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
. "$root/scripts/i386_lane.sh"
enter_i386_lane "$root/scripts/build.sh" "$@"
. "$root/scripts/side_by_side.sh"
jobs=${JOBS:-$(nproc)}
shipped=$root/build/i686/uninstall/uninstall.exe
helper=$root/build/i686/native-helper/uninstall/uninstall_native.exe
cmake --preset i686 >/dev/null
cmake --build --preset i686 -j"$jobs"
cmake --preset i686-tests -DUNINSTALL_I686_EXE="$shipped" -DUNINSTALL_NATIVE_HELPER_IMAGE="$helper" >/dev/null
cmake --preset x86_64 -DUNINSTALL_I686_EXE="$shipped" \
    -DUNINSTALL_I686_FIXTURES_DIR="$root/build/i686-tests/tests/fixtures/bin" >/dev/null
build_tree() { cmake --build --preset "$1" -j"$jobs"; }
built() {
    echo "== build/$1"
    [ "$2" = 0 ] || echo "build/$1: the build failed (exit code $2)" >&2
}
side_by_side build_tree built i686-tests x86_64
echo "shipped 32-bit uninstaller: $shipped"
