#!/bin/sh
# Host-side set-up of the link scenarios (Wine 8 cannot make links itself, and its MoveFileW
# moves what a Unix symbolic link points to rather than the link): an install directory holding
# Unix symbolic links to a folder outside it, and a tree root that is itself such a link.
# (No link to a file in the walked trees: Wine 8 lists one as a plain file, without
# FILE_ATTRIBUTE_REPARSE_POINT, and its DeleteFileA then deletes the target and keeps the link; a
# Windows file link is marked and DeleteFileA removes the link itself.) The log's folder
# C:\links\logdir holds names that lead elsewhere: a symbolic link to a file, one to a file that
# is not there, and a hard link.
#   make_links.sh [--install-dir | --programs-folder | --programs-folder-swap | --swap] PREFIX
# --install-dir      the package's install directory on this kind of Windows
#                    (UNINSTALL_WINE_ARCH) is a link to that outside folder too, as a user may
#                    make it where Windows is not on drive C
# --programs-folder  the programs folder the install directory is in (C:\Program Files (x86),
#                    on 32-bit Windows C:\Program Files) is moved to C:\links\programs and made a
#                    link to it, as a user may make it where Windows is not on drive C
# --programs-folder-swap
#                    the programs folder stays as it is until C:\links\programs_swap_go appears;
#                    then a watcher moves it to C:\links\programs_moved and makes it a link to
#                    C:\links\programs_decoy, a throwaway tree with a TARVEQ folder of its own (as a
#                    user who may rename that folder can, during the pause after the exit), and
#                    makes C:\links\programs_swap_done; it gives up after two minutes or when the
#                    prefix goes
# --swap             C:\links\swap\install\entry is a folder that a watcher swaps for a link to
#                    C:\links\swap_outside once C:\links\swap_go appears (then it makes
#                    C:\links\swap_done); it gives up after two minutes or when the prefix goes
set -e
mode=
case "$1" in
    --install-dir|--programs-folder|--programs-folder-swap|--swap) mode=$1; shift ;;
esac
base="$1/drive_c/links"
mkdir -p "$base/outside/sub" "$base/install/real"
printf 'outside\n' > "$base/outside/keep.txt"
printf 'outside too\n' > "$base/outside/sub/keep2.txt"
printf 'plain\n' > "$base/install/plain.txt"
printf 'plain\n' > "$base/install/real/inner.txt"
ln -s "$base/outside" "$base/install/dirlink"
ln -s "$base/outside" "$base/install/real/nested_link"
ln -s "$base/outside" "$base/rootlink"
mkdir -p "$base/logdir" "$base/log_targets"
printf 'echo started\r\n' > "$base/log_targets/startup.bat"
printf 'hard\r\n' > "$base/log_targets/hard.txt"
ln -s "$base/log_targets/startup.bat" "$base/logdir/install_log.txt"
ln -s "$base/log_targets/created.bat" "$base/logdir/dangling_log.txt"
ln "$base/log_targets/hard.txt" "$base/logdir/hard_log.txt"
# Older than the run: the runner takes a newer file with two names for one it shares with the
# template.
touch -d 2000-01-01 "$base/log_targets/hard.txt"
if [ "${UNINSTALL_WINE_ARCH:-win64}" = win32 ]; then
    programs="$1/drive_c/Program Files"
else
    programs="$1/drive_c/Program Files (x86)"
fi
case "$mode" in
--install-dir)
    mkdir -p "$programs"
    ln -s "$base/outside" "$programs/TARVEQ"
    ;;
--programs-folder)
    mkdir -p "$programs"
    mv "$programs" "$base/programs"
    ln -s "$base/programs" "$programs"
    ;;
--programs-folder-swap)
    decoy="$base/programs_decoy/TARVEQ"
    mkdir -p "$decoy/sub"
    printf 'admin data\n' > "$decoy/admin_data.txt"
    printf 'audit\n' > "$decoy/audit.log"
    printf 'x\n' > "$decoy/sub/x.txt"
    (
        tries=0
        while [ $tries -lt 2400 ] && [ -d "$base" ]; do
            if [ -e "$base/programs_swap_go" ]; then
                mv "$programs" "$base/programs_moved"
                ln -s "$base/programs_decoy" "$programs"
                : > "$base/programs_swap_done"
                exit 0
            fi
            sleep 0.05
            tries=$((tries + 1))
        done
    ) </dev/null >/dev/null 2>&1 &
    ;;
--swap)
    mkdir -p "$base/swap/install/entry" "$base/swap_outside/sub"
    printf 'inner\n' > "$base/swap/install/entry/inner.txt"
    printf 'plain\n' > "$base/swap/install/a.txt"
    printf 'swap outside\n' > "$base/swap_outside/keep.txt"
    printf 'swap outside too\n' > "$base/swap_outside/sub/keep2.txt"
    ln -s "$base/swap_outside" "$base/swap_link"
    (
        tries=0
        while [ $tries -lt 2400 ] && [ -d "$base" ]; do
            if [ -e "$base/swap_go" ]; then
                mv "$base/swap/install/entry" "$base/swap/moved_away"
                mv "$base/swap_link" "$base/swap/install/entry"
                : > "$base/swap_done"
                exit 0
            fi
            sleep 0.05
            tries=$((tries + 1))
        done
    ) </dev/null >/dev/null 2>&1 &
    ;;
esac
