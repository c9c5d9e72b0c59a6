# Sourced by build.sh: one command per build tree, all at once, each tree's output
# kept whole and printed once every one has ended, in the order given, so that the trees' lines
# never interleave.
#   side_by_side COMMAND HEADING TREE...
# COMMAND is a function run with the tree as its argument; HEADING one that prints the tree's
# heading, given the tree and its command's exit status. Returns 1 when any command failed. An
# end of the calling script (an interrupt) ends the commands still running.
side_by_side() {
    local command=$1 heading=$2 i tree status=0
    shift 2
    local trees=("$@") statuses=()
    SIDE_BY_SIDE_LOGS=$(mktemp -d)
    SIDE_BY_SIDE_PIDS=()
    trap 'for pid in "${SIDE_BY_SIDE_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
          rm -rf "$SIDE_BY_SIDE_LOGS"' EXIT
    for tree in "${trees[@]}"; do
        "$command" "$tree" >"$SIDE_BY_SIDE_LOGS/$tree.log" 2>&1 &
        SIDE_BY_SIDE_PIDS+=($!)
    done
    for i in "${!trees[@]}"; do
        statuses[$i]=0
        wait "${SIDE_BY_SIDE_PIDS[$i]}" || statuses[$i]=$?
    done
    SIDE_BY_SIDE_PIDS=()
    for i in "${!trees[@]}"; do
        "$heading" "${trees[$i]}" "${statuses[$i]}"
        cat "$SIDE_BY_SIDE_LOGS/${trees[$i]}.log"
        [ "${statuses[$i]}" = 0 ] || status=1
    done
    return $status
}
