#!/usr/bin/env bash
# Makes a template Wine prefix that test scenarios are copied from, once per test run.
#   make-template.sh TEMPLATE_DIR win64|win32 [STANDIN_EXE ...]
# Stand-ins replace tools Wine lacks or gets wrong (taskkill without /T, timeout). Each goes where
# its own kind of process looks for system tools, replacing Wine's file rather than writing into
# it: on a 64-bit Windows a 64-bit image into system32 and a 32-bit one into syswow64 (where a
# WOW64 process's system32 leads); a 32-bit image with no 64-bit twin serves system32 too. On a
# 32-bit Windows everything goes into system32.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
template=$1 arch=$2; shift 2
export UNINSTALL_WINE_ARCH=$arch
. "$here/wine-env.sh"
rm -rf "$template" "$template.new"
export WINEPREFIX="$template.new"
wineboot_log=$(mktemp)
if ! "$WINELOADER" wineboot -i >"$wineboot_log" 2>&1; then
    cat "$wineboot_log" >&2
    exit 1
fi
# Wine themes every common control, even for a program that asks for no version-6 controls,
# and a themed bar ignores PBM_SETBARCOLOR. Windows never themes such a program's controls, so
# the template's user has theming off, as that program sees it on Windows.
"$WINELOADER" reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\ThemeManager' \
    /v ThemeActive /t REG_SZ /d 0 /f >>"$wineboot_log" 2>&1
"$WINESERVER" -w
rm -f "$wineboot_log"

# 64 for a PE32+ image, 32 for a PE32 one (the optional header's magic).
pe_bits() {
    local offset magic
    offset=$(od -An -t u4 -j 60 -N 4 "$1" | tr -d ' ')
    magic=$(od -An -t x2 -j $((offset + 24)) -N 2 "$1" | tr -d ' ')
    [ "$magic" = 020b ] && echo 64 || echo 32
}
windows=$WINEPREFIX/drive_c/windows
place() {
    rm -f "$2/$(basename "$1")"
    cp "$1" "$2/$(basename "$1")"
}
declare -A has64=()
for standin in "$@"; do
    [ "$(pe_bits "$standin")" = 64 ] && has64[$(basename "$standin")]=1
done
for standin in "$@"; do
    name=$(basename "$standin")
    if [ "$arch" = win32 ]; then
        place "$standin" "$windows/system32"
    elif [ "$(pe_bits "$standin")" = 64 ]; then
        place "$standin" "$windows/system32"
    else
        place "$standin" "$windows/syswow64"
        [ -n "${has64[$name]:-}" ] || place "$standin" "$windows/system32"
    fi
    # Wine prefers its builtin program to a file of the same name in the system folders
    # (taskkill would still be Wine's own): load the stand-in as the native program it is.
    "$WINELOADER" reg add 'HKCU\Software\Wine\DllOverrides' /v "$name" /t REG_SZ /d native /f >/dev/null 2>&1
done
"$WINESERVER" -w
mv "$WINEPREFIX" "$template"
echo "template prefix ($arch) ready: $template"
