#!/usr/bin/env bash
# The README's test command: set-up, both builds, then every test (under Wine, each scenario in
# a throwaway prefix cloned from one template made at the start of the run).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
cd "$root/build/x86_64"
# A test that hangs is stopped by its own timeout and fails. It gets one more go on a fresh
# prefix: once, on a heavily loaded machine, a whole-run test hung in its preparation (Wine's
# tools or service manager in a brand-new prefix, cause not found). A second hang still fails.
ctest --output-on-failure --timeout 600 --repeat after-timeout:2 -j"${JOBS:-$(nproc)}" "$@"
