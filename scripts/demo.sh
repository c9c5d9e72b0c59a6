#!/usr/bin/env bash
# The README's main command: set-up, the builds, then the shipped 32-bit uninstaller's whole run
# on a simulated installed 64-bit Windows under Wine, where it runs as a WOW64 process and hands
# the device and package removal to its native helper; like 64-bit Windows, the machine refuses
# device removal to the 32-bit process, so the adapters' nodes go only through the helper (as the
# tests' 64-bit machine does, tests/machine/wow64_refusal). Makes a fresh prefix
# (out/demo-prefix), installs the package on it with the machine builder, runs the uninstaller
# from inside its install directory as an installed uninstaller runs, shows the window (on
# $DISPLAY if set, else on a private Xvfb), saves screenshots at 40 % and 100 % and prints the
# machine before and after, and the log.
set -euo pipefail
#   UNINSTALL_BUILD_DIR=dir   use that x86_64 build tree (fixtures) instead of build/x86_64
#   UNINSTALL_SKIP_BUILD=1    skip the set-up and the builds (the trees are already there)
root=$(cd "$(dirname "$0")/.." && pwd)
if [ "${UNINSTALL_SKIP_BUILD:-0}" != 1 ]; then
    bash "$root/scripts/setup.sh"
    bash "$root/scripts/build.sh"
fi
. "$root/scripts/i386_lane.sh"
enter_i386_lane "$root/scripts/demo.sh" "$@"

. "$root/tests/fixtures/wine_machine/wine-env.sh"
build=${UNINSTALL_BUILD_DIR:-$root/build/x86_64}
bin=$build/tests/fixtures/bin
out=$root/out
prefix=$out/demo-prefix
mkdir -p "$out"
keep_wine_server_folder_in "$out/wine-server"
rm -f "$out"/shot_40.bmp "$out"/shot_100.bmp "$out"/screenshot_40.png "$out"/screenshot_100.png \
      "$out"/install_log.txt "$out"/window_watch.txt "$out"/state_before.txt

# The prefix is made the way the tests make their template, stand-in tools and the refusal of
# device removal to a 32-bit uninstall.exe included; it stays afterwards for a look, so what an
# earlier demo left running in it goes first.
echo "== making a fresh Wine prefix: $prefix"
end_prefix "$prefix"
make_prefix_like_template "$build" "$prefix"
# The System font the window's label is drawn with, as the whole-run tests give their prefixes.
sh "$root/tests/ui/install_system_font.sh" "$prefix"

export WINEPREFIX=$prefix
trap end_wine_machine EXIT
if [ -z "${DISPLAY:-}" ]; then
    start_private_xvfb
    echo "== window shown on a private Xvfb ($DISPLAY)"
else
    echo "== window shown on your display ($DISPLAY)"
fi
"$WINESERVER" -p

builder() { run_wine "$bin/machine_builder.exe" "$@"; }

echo "== installing the package on the machine"
shipped=$root/build/i686/uninstall/uninstall.exe
builder build --uninstaller "$(winpath "$shipped")"
builder state --save "$(winpath "$out/state_before.txt")" >/dev/null

run_wine "$bin/window_watch.exe" --report "$(winpath "$out/window_watch.txt")" \
    --shots "$(winpath "$out")" --watch-helper --timeout 120000 &
watch_pid=$!
for _ in $(seq 1 200); do
    grep -q ready "$out/window_watch.txt" 2>/dev/null && break
    sleep 0.05
done

echo "== running C:\\Program Files (x86)\\TARVEQ\\uninstall.exe from its install directory"
builder run --log-copy "$(winpath "$out/install_log.txt")" --wait-removal
wait "$watch_pid" || echo "(the window watch ended without seeing the window go)"

echo
echo "== the machine before and after"
builder state --before "$(winpath "$out/state_before.txt")"

echo
echo "== install log, as it stood when the uninstaller exited"
if [ -s "$out/install_log.txt" ]; then
    tr -d '\r' <"$out/install_log.txt"
    echo
else
    echo "(empty)"
fi

echo "== what the window showed, and the native helper seen while it ran"
grep -E '"(  0|  0%| 10| 40| 99|100)%?"|^[0-9]+ shot |hidden|visible|gone|helper-' "$out/window_watch.txt" | sed 's/^/   ms /' || true
for percent in 40 100; do
    if [ -f "$out/shot_$percent.bmp" ]; then
        convert "$out/shot_$percent.bmp" "$out/screenshot_$percent.png"
        rm -f "$out/shot_$percent.bmp"
        echo "screenshot at $percent %: $out/screenshot_$percent.png"
    else
        echo "screenshot at $percent %: not taken (the window never showed it long enough)"
    fi
done
echo "shipped 32-bit uninstaller: $shipped ($(stat -c %s "$shipped") bytes)"
