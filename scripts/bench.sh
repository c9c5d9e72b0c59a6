#!/usr/bin/env bash
# Benchmark: the uninstaller's full run under Wine on the installed machine and on machines grown
# along one axis at a time (unrelated device nodes, oemN.inf files, install-directory files).
# Prints, per machine, the wall time of the run, each phase's share (from the install log's
# millisecond timestamps), the time the self-removal script took, and, against it, the floor the
# run cannot go below (the nine tool runs as measured here, the 100 ms pause, the animation's
# ~0.2 s); then the shipped 32-bit executable's size. Figures are printed, never asserted.
# The table is scripts/bench_report.py's, from the machine builder's run output: the phase ends
# there come from the install log as the test fixtures read it.
# The grown machines and "installed" run the x86_64 build; "installed-i686" runs the shipped
# 32-bit file on the 64-bit Windows (WOW64, native helper) and "installed-i686-win32" on a 32-bit
# Windows with the 32-bit fixtures (build/i686-tests).
#   UNINSTALL_BUILD_DIR=dir   use that x86_64 build tree instead of build/x86_64
#   UNINSTALL_SKIP_BUILD=1    skip the set-up and the builds
#   BENCH_ROWS="installed devices=100 ..."   run only these rows
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ "${UNINSTALL_SKIP_BUILD:-0}" != 1 ]; then
    bash "$root/scripts/setup.sh"
    bash "$root/scripts/build.sh" >/dev/null
fi
. "$root/scripts/i386_lane.sh"
enter_i386_lane "$root/scripts/bench.sh" "$@"
wine_machine=$root/tests/fixtures/wine_machine
. "$wine_machine/wine-env.sh"
build=${UNINSTALL_BUILD_DIR:-$root/build/x86_64}
bin=$build/tests/fixtures/bin
out=$root/out/bench
template=$out/template
mkdir -p "$out"
keep_wine_server_folder_in "$out/wine-server"
echo "bench: making the template prefix" >&2
make_prefix_like_template "$build" "$template"

trap end_wine_machine EXIT
start_private_xvfb

# A fresh machine per row, cloned from the template ($1, else the 64-bit one), with a wineserver
# of its own; the previous row's machine goes first.
fresh_prefix() {
    end_prefix "${WINE_MACHINE_THROWAWAY_PREFIX:-}" remove
    WINE_MACHINE_THROWAWAY_PREFIX=$(mktemp -d "${TMPDIR:-/tmp}/uninstall-bench.XXXXXX")
    clone_prefix "${1:-$template}" "$WINE_MACHINE_THROWAWAY_PREFIX"
    export WINEPREFIX=$WINE_MACHINE_THROWAWAY_PREFIX
    "$WINESERVER" -p
}

# The floor's variable part: the nine shutdown commands, timed on a machine without the services.
fresh_prefix
tools_ms=$(run_wine "$bin/machine_builder.exe" tools | awk '/^tools_total_ms/ {print $2}')

# An empty machine: nothing of the package on it, the uninstaller started straight from the build
# tree (the wall time includes Wine's start of the process, ~0.1-0.3 s with a running wineserver).
fresh_prefix
empty_runs=()
for _ in 1 2 3; do
    empty_start=$(date +%s%N)
    run_wine "$build/uninstall/uninstall.exe" >/dev/null 2>&1 || true
    empty_runs+=($(( ($(date +%s%N) - empty_start) / 1000000 )))
done

shipped=$root/build/i686/uninstall/uninstall.exe
i686_bin=$root/build/i686-tests/tests/fixtures/bin
template32=$out/template-win32
loader64=$WINELOADER
rows=${BENCH_ROWS:-"installed installed-i686 installed-i686-win32 devices=10 devices=100 devices=1000 infs=0 infs=100 infs=600 files=10 files=1000 files=10000"}
results=$out/results.txt
: >"$results"
for row in $rows; do
    exe=$build/uninstall/uninstall.exe row_bin=$bin row_template=$template
    WINELOADER=$loader64 WINEARCH=win64
    case $row in
        installed) options=() ;;
        installed-i686) options=() exe=$shipped ;;
        installed-i686-win32)
            options=() exe=$shipped row_bin=$i686_bin row_template=$template32
            if [ ! -d "$template32" ]; then
                echo "bench: making the 32-bit Windows template" >&2
                make_prefix_like_template "$root/build/i686-tests" "$template32" i686_wine_template_win32
            fi
            WINELOADER=/usr/lib/wine/wine WINEARCH=win32 ;;
        devices=*) options=(--devices "${row#devices=}") ;;
        infs=*) options=(--infs "${row#infs=}") ;;
        files=*) options=(--files "${row#files=}") ;;
        *) echo "bench: unknown row $row" >&2; exit 2 ;;
    esac
    echo "bench: $row" >&2
    fresh_prefix "$row_template"
    build_start=$(date +%s.%N)
    run_wine "$row_bin/machine_builder.exe" build --uninstaller "$(winpath "$exe")" \
        ${options[@]+"${options[@]}"} >/dev/null
    build_s=$(echo "$(date +%s.%N) - $build_start" | bc)
    log=$out/$row.log
    rm -f "$log"
    # Started as Programs and Features starts it (not from inside its folder, which the script
    # could then not remove: see the end-to-end tests).
    run_wine "$row_bin/machine_builder.exe" run --cwd 'C:\windows\system32' --wait-removal \
        --log-copy "$(winpath "$log")" >"$out/$row.run"
    echo "$row $build_s $out/$row.run $log" >>"$results"
done
end_prefix "$WINE_MACHINE_THROWAWAY_PREFIX" remove
unset WINEPREFIX WINE_MACHINE_THROWAWAY_PREFIX
WINELOADER=$loader64 WINEARCH=win64

python3 "$root/scripts/bench_report.py" "$results" --tools-ms "$tools_ms" \
    --empty-runs "${empty_runs[*]}"
shipped=$root/build/i686/uninstall/uninstall.exe
if [ -f "$shipped" ]; then
    echo "shipped 32-bit executable: $shipped, $(stat -c %s "$shipped") bytes (target 65536, stretch 40960)"
else
    echo "shipped 32-bit executable: not built ($shipped)"
fi

# Phase benchmarks of their own, each on a fresh prefix cloned from the same template.
export UNINSTALL_WINE_TEMPLATE=$template UNINSTALL_FIXTURES_DIR=$bin
export UNINSTALL_UNINSTALLER_EXE=$build/uninstall/uninstall.exe
if [ "${BENCH_PHASES:-1}" = 1 ]; then
    echo
    echo "preparation phase: nine shutdown commands alone, and with the clean-up of 1,000 files"
    bash "$wine_machine/wine-run.sh" "$build/tests/core/core_bench.exe" 3 || true
    echo
    echo "file clean-up alone: an install directory of 10,000 files (median of 3)"
    bash "$wine_machine/wine-run.sh" "$build/tests/core/core_bench.exe" cleanup 10000 3 || true
    echo
    echo "device-node and driver-package removal against machine size (median of 3)"
    bash "$wine_machine/wine-run.sh" "$build/tests/driver/driver_bench.exe" --reps 3 || true
fi
