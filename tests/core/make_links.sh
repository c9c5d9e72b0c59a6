#!/bin/sh
# Host-side set-up of the link scenario (Wine 8 cannot make links itself): an install directory
# holding Unix symbolic links to a folder outside it. (No link to a file: Wine 8 lists one as a
# plain file, without FILE_ATTRIBUTE_REPARSE_POINT, and its DeleteFileA then deletes the target
# and keeps the link; a Windows file link is marked and DeleteFileA removes the link itself.)
#   make_links.sh PREFIX
set -e
base="$1/drive_c/links"
mkdir -p "$base/outside/sub" "$base/install/real"
printf 'outside\n' > "$base/outside/keep.txt"
printf 'outside too\n' > "$base/outside/sub/keep2.txt"
printf 'plain\n' > "$base/install/plain.txt"
printf 'plain\n' > "$base/install/real/inner.txt"
ln -s "$base/outside" "$base/install/dirlink"
ln -s "$base/outside" "$base/install/real/nested_link"
