#!/bin/sh
# Host-side set-up of the whole-run scenario: the System font in the prefix's Fonts folder, where
# Windows keeps it. A static control whose program sets no font draws its text with it; Wine
# loads that bitmap font only from the Windows folder's Fonts, and Debian ships it apart, in
# fonts-wine (which the set-up installs), so a new prefix has none and Wine falls back to a
# wider face.
#   install_system_font.sh PREFIX
set -e
font=/usr/share/wine/fonts/vgasys.fon
[ -f "$font" ] || { echo "install_system_font: no $font (apt-get install fonts-wine)" >&2; exit 1; }
mkdir -p "$1/drive_c/windows/Fonts"
rm -f "$1/drive_c/windows/Fonts/vgasys.fon"
cp "$font" "$1/drive_c/windows/Fonts/vgasys.fon"
