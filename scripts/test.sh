#!/usr/bin/env bash
# The README's test command: set-up, both builds, then every test (under Wine, each scenario in
# a throwaway prefix cloned from one template made at the start of the run).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
cd "$root/build/x86_64"
ctest --output-on-failure --timeout 600 -j"${JOBS:-$(nproc)}" "$@"
