#!/usr/bin/env bash
# Installs what the build, the tests and the demo need on Debian 12 (as root); safe to repeat.
# The shipped uninstaller is a 32-bit program, and Debian's wine32 runs 32-bit Windows programs:
# as WOW64 processes in a 64-bit prefix, natively in a WINEARCH=win32 prefix. Who runs the 32-bit
# Linux code, the kernel or qemu's user-mode emulator, is asked of the kernel itself once the
# packages are in (scripts/i386_lane.py, which the test command and the demo ask again):
# x86_64 kernels with IA-32 emulation run it (Debian's own among them); only where the kernel
# cannot, or where a machine's binfmt_misc entry takes i386 programs and the kernel offers no
# binfmt_misc of its own to look past it (Linux before 6.7), or with UNINSTALL_I386=qemu, are
# qemu-user 10 from bookworm-backports installed and registered for i386 ELF.
set -euo pipefail
[ "$(id -u)" = 0 ] || { echo "setup: run as root (packages and binfmt_misc need it)" >&2; exit 1; }
export DEBIAN_FRONTEND=noninteractive

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

# Debian 12's own qemu-user (7.2) ignores MAP_FIXED_NOREPLACE, and every 32-bit Wine process then
# spends close to a minute reserving its address space; bookworm-backports has qemu-user 10.
# The suite comes from the mirror and keyring that apt already uses for bookworm.
add_backports() {
    local list=/etc/apt/sources.list.d/bookworm-backports.sources
    [ -f "$list" ] && return 0
    local src mirror="" keyring=""
    for src in /etc/apt/sources.list.d/*.sources; do
        [ -f "$src" ] || continue
        read -r mirror keyring < <(awk 'BEGIN{RS="";FS="\n"} {
            u=""; k=""; s="";
            for (i = 1; i <= NF; i++) {
                if ($i ~ /^URIs:/)      { x = $i; sub(/^URIs:[ \t]*/, "", x); split(x, a, /[ \t]+/); u = a[1] }
                if ($i ~ /^Signed-By:/) { x = $i; sub(/^Signed-By:[ \t]*/, "", x); k = x }
                if ($i ~ /^Suites:/)    { x = $i; sub(/^Suites:[ \t]*/, "", x); s = " " x " " }
            }
            if (s ~ / bookworm / && u != "") { print u, k; exit }
        }' "$src") || true
        [ -n "$mirror" ] && break
    done
    if [ -z "$mirror" ] && [ -f /etc/apt/sources.list ]; then
        mirror=$(awk '$1 == "deb" && $3 == "bookworm" { print $2; exit }' /etc/apt/sources.list)
    fi
    [ -n "$mirror" ] || { echo "setup: no bookworm source found in apt's lists" >&2; exit 1; }
    {
        printf 'Types: deb\nURIs: %s\nSuites: bookworm-backports\nComponents: main\n' "$mirror"
        [ -n "$keyring" ] && printf 'Signed-By: %s\n' "$keyring"
    } >"$list"
    echo "setup: added bookworm-backports from $mirror"
}

# fonts-wine holds Wine's own System font, the one Windows draws a static control's text with when
# its program sets no font; without it Wine falls back to a wider face, and the progress window's
# percentage no longer fits its label.
packages=(
  cmake make
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
  wine wine64
  fonts-wine
  xvfb x11-utils imagemagick
  googletest
  python3 file bc binutils
  git osslsigncode openssl
)
# The X libraries a 32-bit Wine process needs for its windows.
i386_packages=(
  wine32:i386
  libxrender1:i386 libxrandr2:i386 libxi6:i386 libxcursor1:i386 libxcomposite1:i386
  libxinerama1:i386 libxxf86vm1:i386 libxfixes3:i386
)

updated=0
apt_update() { [ "$updated" = 1 ] || { apt-get update -qq; updated=1; }; }

if ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
    updated=0
    updated_needed=1
fi

missing=()
for package in "${packages[@]}" "${i386_packages[@]}"; do
    installed "$package" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    apt_update
    echo "setup: installing ${missing[*]}"
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
elif [ "${updated_needed:-0}" = 1 ]; then
    apt_update
fi
if [ ! -x /usr/lib/wine/wine ]; then
    echo "setup: wine32's loader /usr/lib/wine/wine is missing (apt-get install wine32:i386)" >&2
    exit 1
fi

# The lane: the kernel, or qemu-user. The decision runs a static i386 program where no binfmt_misc
# entry can take it (see i386_lane.py), so it needs binutils and python3 from the list above.
lane_line=$(python3 "$(dirname "$0")/i386_lane.py" decide) || {
    echo "setup: cannot tell who runs 32-bit programs here (scripts/i386_lane.py decide failed)" >&2
    exit 1
}
read -r lane lane_how lane_why <<<"$lane_line"
echo "setup: $lane_why"
[ "$lane" = qemu ] || exit 0

# From here on, the qemu lane only.
if [ ! -f /etc/apt/sources.list.d/bookworm-backports.sources ]; then
    add_backports
    updated=0
fi
qemu_version=$(dpkg-query -W -f='${Version}' qemu-user 2>/dev/null || true)
if [ -z "$qemu_version" ] || ! installed qemu-user ||
   ! dpkg --compare-versions "$qemu_version" ge 1:10; then
    apt_update
    echo "setup: installing qemu-user from bookworm-backports"
    apt-get install -y -qq --no-install-recommends -t bookworm-backports qemu-user >/dev/null
    qemu_version=$(dpkg-query -W -f='${Version}' qemu-user 2>/dev/null || true)
fi

# Register qemu-i386 for i386 ELF executables. F opens the interpreter now, so it works in every
# mount namespace and chroot. The entry does not survive a reboot; setup makes it again.
binfmt=/proc/sys/fs/binfmt_misc
mountpoint -q "$binfmt" || mount -t binfmt_misc binfmt_misc "$binfmt"
if [ ! -e "$binfmt/qemu-i386" ] || ! grep -q '^interpreter /usr/bin/qemu-i386$' "$binfmt/qemu-i386" ||
   ! grep -q '^flags: .*F' "$binfmt/qemu-i386"; then
    [ -e "$binfmt/qemu-i386" ] && echo -1 >"$binfmt/qemu-i386"
    printf '%s' ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386:F' \
        >"$binfmt/register"
fi
grep -q '^enabled' "$binfmt/status" || echo 1 >"$binfmt/status"

# A 32-bit program must really run, through the entry: a static i386 ELF that exits with 42.
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
printf '.globl _start\n_start:\n  movl $1, %%eax\n  movl $42, %%ebx\n  int $0x80\n' >"$probe/exit42.s"
as --32 "$probe/exit42.s" -o "$probe/exit42.o"
ld -m elf_i386 -static -o "$probe/exit42" "$probe/exit42.o"
set +e; "$probe/exit42"; rc=$?; set -e
if [ "$rc" != 42 ] || ! grep -qx qemu-i386 < <(python3 "$(dirname "$0")/i386_lane.py" takers "$probe/exit42"); then
    echo "setup: a 32-bit program does not run through qemu here (exit $rc). Needed: qemu-user 10" \
         "from bookworm-backports (found: ${qemu_version:-none}) and /usr/bin/qemu-i386 registered" \
         "in $binfmt with the F flag (found: $(cat "$binfmt/qemu-i386" 2>/dev/null | tr '\n' ' '))" >&2
    exit 1
fi
