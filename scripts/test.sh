#!/usr/bin/env bash
# The README's test command: set-up, both builds, then every test (under Wine, each scenario in
# a throwaway prefix cloned from one template made at the start of the run).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
cd "$root/build/x86_64"
# A test that hangs is stopped by its own timeout and fails. It gets one more go on a fresh
# prefix: on a loaded machine Wine's service manager has been seen to stall at its first start
# in a new prefix; a second hang still fails the run.
ctest --output-on-failure --timeout 600 --repeat after-timeout:2 -j"${JOBS:-$(nproc)}" "$@"
