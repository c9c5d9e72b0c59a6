# Sourced by the bench scripts: how Wine is started here.
#   UNINSTALL_WINE_ARCH=win32  a 32-bit Windows (a WINEARCH=win32 prefix, wine32's loader);
#                              otherwise a 64-bit Windows, whose 32-bit programs run as WOW64
#                              processes (Wine starts wine32 for them by itself).
# 32-bit code runs through qemu's user-mode emulator, which scripts/setup.sh registers.
if [ "${UNINSTALL_WINE_ARCH:-win64}" = win32 ]; then
    export WINEARCH=win32
    export WINELOADER=/usr/lib/wine/wine
else
    export WINEARCH=win64
    export WINELOADER=/usr/lib/wine/wine64
fi
# One server for both kinds of prefix: the native one, which qemu need not emulate.
export WINESERVER=/usr/lib/wine/wineserver64
# No Mono or Gecko install prompts in a fresh prefix.
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEDEBUG=${WINEDEBUG:--all}

# Starts a private X server on a free display and exports DISPLAY; XVFB_PID names it.
start_private_xvfb() {
    local fdfile
    fdfile=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fdfile" >/dev/null 2>&1 &
    XVFB_PID=$!
    local i
    for i in $(seq 1 100); do
        [ -s "$fdfile" ] && break
        sleep 0.05
    done
    export DISPLAY=":$(head -n1 "$fdfile")"
    rm -f "$fdfile"
}

# Copies a template prefix into a new folder: hard links for the ~700 MB of DLL copies, real
# copies of the registry files, which wineserver rewrites.
clone_prefix() {
    local template=$1 target=$2
    mkdir -p "$target"
    cp -al "$template/drive_c" "$target/drive_c"
    cp -a "$template/dosdevices" "$target/dosdevices"
    cp "$template"/*.reg "$target/"
    [ -f "$template/.update-timestamp" ] && cp "$template/.update-timestamp" "$target/"
    return 0
}

# A Unix path as Wine's Z: drive shows it.
winpath() { echo "Z:${1//\//\\}"; }

# Makes a prefix at $2 the way the test run makes its template, with the stand-in tools the
# x86_64 build tree $1 registered for it.
make_prefix_like_template() {
    local build=$1 target=$2 standins
    standins=$(cd "$build" && ctest --show-only=json-v1 -R '^wine_template$' | python3 -c '
import json, sys
tests = json.load(sys.stdin)["tests"]
print("\n".join(tests[0]["command"][2:]) if tests else "")')
    local standin_list=()
    mapfile -t standin_list <<<"$standins"
    bash "$(dirname "${BASH_SOURCE[0]}")/make-template.sh" "$target" \
        ${standin_list[@]+"${standin_list[@]}"} >/dev/null
}
