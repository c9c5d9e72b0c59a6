#!/bin/sh
# Host-side set-up of the link scenarios (Wine 8 cannot make links itself): an install directory
# holding Unix symbolic links to a folder outside it, and a tree root that is itself such a link.
# (No link to a file: Wine 8 lists one as a plain file, without FILE_ATTRIBUTE_REPARSE_POINT,
# and its DeleteFileA then deletes the target and keeps the link; a Windows file link is marked
# and DeleteFileA removes the link itself.) With --install-dir, the package's install directory
# on this kind of Windows (UNINSTALL_WINE_ARCH) is a link to that outside folder too, as a user
# may make it where Windows is not on drive C.
#   make_links.sh [--install-dir] PREFIX
set -e
install_dir=
if [ "$1" = --install-dir ]; then
    install_dir=1
    shift
fi
base="$1/drive_c/links"
mkdir -p "$base/outside/sub" "$base/install/real"
printf 'outside\n' > "$base/outside/keep.txt"
printf 'outside too\n' > "$base/outside/sub/keep2.txt"
printf 'plain\n' > "$base/install/plain.txt"
printf 'plain\n' > "$base/install/real/inner.txt"
ln -s "$base/outside" "$base/install/dirlink"
ln -s "$base/outside" "$base/install/real/nested_link"
ln -s "$base/outside" "$base/rootlink"
if [ -n "$install_dir" ]; then
    if [ "${UNINSTALL_WINE_ARCH:-win64}" = win32 ]; then
        programs="$1/drive_c/Program Files"
    else
        programs="$1/drive_c/Program Files (x86)"
    fi
    mkdir -p "$programs"
    ln -s "$base/outside" "$programs/TARVEQ"
fi
