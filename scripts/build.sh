#!/usr/bin/env bash
# Builds both targets from one source tree: the shipped 32-bit uninstaller (build/i686) and the
# x86_64 build with its tests and fixtures (build/x86_64), which is what runs here under Wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=${JOBS:-$(nproc)}
cmake --preset i686 >/dev/null
cmake --build --preset i686 -j"$jobs"
cmake --preset x86_64 -DUNINSTALL_I686_EXE="$root/build/i686/uninstall/uninstall.exe" >/dev/null
cmake --build --preset x86_64 -j"$jobs"
echo "shipped 32-bit uninstaller: $root/build/i686/uninstall/uninstall.exe"
