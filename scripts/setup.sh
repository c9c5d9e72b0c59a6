#!/usr/bin/env bash
# Installs what the build, the tests and the demo need on Debian 12 (as root); safe to repeat.
# Never wine32: this kernel cannot run 32-bit code, and /usr/bin/wine would pick its loader.
set -euo pipefail
packages=(
  cmake make
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
  wine wine64
  xvfb x11-utils imagemagick
  googletest
  python3 file bc
)
missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
        missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
if dpkg-query -W -f='${Status}' wine32 2>/dev/null | grep -q "install ok installed"; then
    echo "setup: wine32 is installed; its loader cannot start here. Remove it (apt-get remove wine32)." >&2
    exit 1
fi
