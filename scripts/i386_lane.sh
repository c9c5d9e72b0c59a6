# Sourced by scripts that run Wine themselves (demo.sh, bench.sh) once the set-up is done:
#   enter_i386_lane SCRIPT ARGUMENTS...
# says in one line who runs the 32-bit programs here (scripts/i386_lane.py decide), and where
# the kernel runs them but the machine's binfmt_misc would hand them to qemu, starts SCRIPT again
# (with UNINSTALL_SKIP_BUILD=1: the set-up and builds are done) in a user and mount namespace
# whose binfmt_misc is empty; the calling script ends there with its status. Otherwise it
# returns, and the script goes on as it is. UNINSTALL_I386_LANE names the lane to what it runs.
enter_i386_lane() {
    local here decision lane how why
    [ -z "${UNINSTALL_I386_LANE:-}" ] || return 0
    here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
    decision=$(python3 "$here/i386_lane.py" decide) || {
        echo "cannot tell who runs 32-bit programs here (scripts/i386_lane.py decide failed)" >&2
        exit 1
    }
    read -r lane how why <<<"$decision"
    echo "== $why"
    export UNINSTALL_I386_LANE=$lane
    [ "$how" = own-binfmt ] || return 0
    UNINSTALL_SKIP_BUILD=1 exec python3 "$here/i386_lane.py" run bash "$@"
}
