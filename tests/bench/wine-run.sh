#!/usr/bin/env bash
# CTest's emulator: runs one Windows executable under Wine in a throwaway prefix cloned from the
# template, with its own wineserver and its own X server, and removes the prefix afterwards.
#   UNINSTALL_WINE_TEMPLATE  the template prefix (made by make-template.sh)
#   UNINSTALL_KEEP_PREFIX=1  keep the scenario prefix for a look afterwards
#   UNINSTALL_PREFIX_SETUP   a host-side command run on the new prefix before the program starts
#                            (gets the prefix as its argument)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-env.sh"
template=${UNINSTALL_WINE_TEMPLATE:?set UNINSTALL_WINE_TEMPLATE to the template prefix}
[ -d "$template/drive_c" ] || { echo "wine-run: no template prefix at $template" >&2; exit 2; }

scenario=$(mktemp -d "${TMPDIR:-/tmp}/uninstall-prefix.XXXXXX")
clone_prefix "$template" "$scenario"
export WINEPREFIX=$scenario
XVFB_PID=
cleanup() {
    "$WINESERVER" -k >/dev/null 2>&1
    "$WINESERVER" -w >/dev/null 2>&1
    # A Wine process that is waiting outside the server when the server goes never notices (the
    # headless console host of a hidden child the test left running, such as the self-removal
    # script's interpreter, does this), and it still holds this test's output pipe: ctest would
    # wait for it until the timeout. Every process of this prefix that is left goes now.
    local environ pid
    for environ in $(grep -lzxF "WINEPREFIX=$scenario" /proc/[0-9]*/environ 2>/dev/null); do
        pid=${environ#/proc/}
        pid=${pid%/environ}
        [ "$pid" = "$$" ] || [ "$pid" = "${XVFB_PID:-}" ] || kill -9 "$pid" 2>/dev/null
    done
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
    if [ "${UNINSTALL_KEEP_PREFIX:-0}" = 1 ]; then
        echo "wine-run: prefix kept at $scenario" >&2
    else
        rm -rf "$scenario"
    fi
}
trap cleanup EXIT
# Each scenario gets its own display so that windows of tests running side by side never overlap
# a screenshot.
start_private_xvfb
"$WINESERVER" -p
if [ -n "${UNINSTALL_PREFIX_SETUP:-}" ]; then
    $UNINSTALL_PREFIX_SETUP "$scenario" || exit 3
fi
"$WINELOADER" "$@"
status=$?
# A program that dies before it prints leaves CTest nothing to show: say how it ended.
[ "$status" = 0 ] || echo "wine-run: $(basename "$1") exited with $status" >&2
exit $status
