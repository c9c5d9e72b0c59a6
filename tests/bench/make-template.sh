#!/usr/bin/env bash
# Makes the template Wine prefix every test scenario is copied from, once per test run.
#   make-template.sh TEMPLATE_DIR [STANDIN_EXE ...]
# Stand-ins replace tools Wine lacks or gets wrong (taskkill without /T, timeout): they go into
# the template's system directory, replacing Wine's own file rather than writing into it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-env.sh"
template=$1; shift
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
for standin in "$@"; do
    name=$(basename "$standin")
    rm -f "$WINEPREFIX/drive_c/windows/system32/$name"
    cp "$standin" "$WINEPREFIX/drive_c/windows/system32/$name"
    # Wine prefers its builtin program to a file of the same name in system32 (taskkill would
    # still be Wine's own): load the stand-in as the native program it is.
    "$WINELOADER" reg add 'HKCU\Software\Wine\DllOverrides' /v "$name" /t REG_SZ /d native /f >/dev/null 2>&1
done
"$WINESERVER" -w
mv "$WINEPREFIX" "$template"
echo "template prefix ready: $template"
