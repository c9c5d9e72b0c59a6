#!/usr/bin/env bash
# Makes a release: the shipped 32-bit uninstaller, built from the committed sources (HEAD, never
# the working tree) in a build tree of its own, written to dist/uninstall.exe with
# dist/SHA256SUMS beside it. Unsigned, the file has the same bytes whoever builds the commit,
# wherever and whenever.
#   UNINSTALL_SIGN_PKCS12=file          sign with this PKCS#12 key and certificate: first the
#                                       native helper and the remover, before they are embedded,
#                                       then the exe
#   UNINSTALL_SIGN_PASSWORD_FILE=file   the file holding its password; only osslsigncode reads it
#   UNINSTALL_SIGN_TIMESTAMP_URL=url    an RFC 3161 time-stamp server for both signatures
# Any failure exits non-zero and leaves no dist/uninstall.exe (an earlier one goes first).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
fail() { echo "release: $*" >&2; exit 1; }
# What is published is readable by all, whatever the caller's umask; the build's own tools see
# one locale and one time zone.
umask 022
export LC_ALL=C TZ=UTC

# What the signing needs is read once, and the builds started below never see it.
pkcs12=${UNINSTALL_SIGN_PKCS12:-}
password_file=${UNINSTALL_SIGN_PASSWORD_FILE:-}
timestamp_url=${UNINSTALL_SIGN_TIMESTAMP_URL:-}
unset UNINSTALL_SIGN_PKCS12 UNINSTALL_SIGN_PASSWORD_FILE UNINSTALL_SIGN_TIMESTAMP_URL

dist=$root/dist
mkdir -p "$dist"
rm -f "$dist/uninstall.exe" "$dist/SHA256SUMS"

signing=0
if [ -n "$pkcs12" ] || [ -n "$password_file" ]; then
    [ -n "$pkcs12" ] ||
        fail "UNINSTALL_SIGN_PASSWORD_FILE is set, but no UNINSTALL_SIGN_PKCS12 names the key"
    [ -n "$password_file" ] ||
        fail "UNINSTALL_SIGN_PKCS12 is set, but no UNINSTALL_SIGN_PASSWORD_FILE names its password's file"
    [ -f "$pkcs12" ] && [ -r "$pkcs12" ] || fail "cannot read the PKCS#12 file $pkcs12"
    [ -f "$password_file" ] && [ -r "$password_file" ] ||
        fail "cannot read the password file $password_file"
    pkcs12=$(realpath -- "$pkcs12")
    password_file=$(realpath -- "$password_file")
    signing=1
elif [ -n "$timestamp_url" ]; then
    fail "UNINSTALL_SIGN_TIMESTAMP_URL is set, but nothing is signed (set UNINSTALL_SIGN_PKCS12)"
fi

bash "$root/scripts/setup.sh"
jobs=${JOBS:-$(nproc)}

git -C "$root" rev-parse --verify -q HEAD >/dev/null || fail "$root is not a git checkout with a commit"
commit=$(git -C "$root" rev-parse HEAD)
SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct "$commit")
export SOURCE_DATE_EPOCH
if [ -n "$(git -C "$root" status --porcelain --untracked-files=no)" ]; then
    echo "release: the working tree has uncommitted changes; the release is $commit without them" >&2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/uninstall-release.XXXXXX")
trap 'rm -rf "$work" "$dist/.uninstall.exe.new" "$dist/.SHA256SUMS.new"' EXIT
src=$work/src
mkdir "$src"
git -C "$root" archive --format=tar "$commit" | tar -x -C "$src"

# The name a signature shows (Windows' elevation prompt among others): the file's description.
product_name=$(sed -n 's/^ *VALUE "FileDescription", *"\(.*\)"$/\1/p' \
    "$src/uninstall/res/uninstall.rc")
[ -n "$product_name" ] || fail "no FileDescription in uninstall/res/uninstall.rc"

# sign IN OUT WHAT: a SHA-256 Authenticode signature; osslsigncode reads the password file itself.
sign() {
    local command=(osslsigncode sign -pkcs12 "$pkcs12" -readpass "$password_file" -h sha256
                   -n "$product_name")
    [ -z "$timestamp_url" ] || command+=(-ts "$timestamp_url")
    if ! "${command[@]}" -in "$1" -out "$2" >"$work/sign.log" 2>&1; then
        sed 's/^/  osslsigncode: /' "$work/sign.log" >&2
        fail "could not sign $3 with $pkcs12 (a wrong password, or not a PKCS#12 key and certificate?)"
    fi
}

echo "release: commit $commit"
echo "== the native helper (x86_64)"
cmake -S "$src" --preset x86_64 -B "$work/helper" -DUNINSTALL_BUILD_TESTS=OFF >/dev/null
cmake --build "$work/helper" --target uninstall_native -j"$jobs"
helper=$work/helper/uninstall/uninstall_native.exe
if [ "$signing" = 1 ]; then
    mkdir "$work/signed-helper"
    sign "$helper" "$work/signed-helper/uninstall_native.exe" "the native helper"
    helper=$work/signed-helper/uninstall_native.exe
fi

echo "== the remover (i686)"
cmake -S "$src" --preset i686 -B "$work/i686" -DUNINSTALL_NATIVE_HELPER_IMAGE="$helper" >/dev/null
cmake --build "$work/i686" --target uninstall_remover -j"$jobs"
if [ "$signing" = 1 ]; then
    mkdir "$work/signed-remover"
    sign "$work/i686/uninstall/remover/uninstall_remover.exe" "$work/signed-remover/uninstall_remover.exe" \
        "the remover"
    cmake -S "$src" -B "$work/i686" -DUNINSTALL_REMOVER_IMAGE="$work/signed-remover/uninstall_remover.exe" >/dev/null
fi

echo "== the uninstaller (i686)"
cmake --build "$work/i686" -j"$jobs"
exe=$work/i686/uninstall/uninstall.exe
if [ "$signing" = 1 ]; then
    sign "$exe" "$work/uninstall.exe" "the uninstaller"
    exe=$work/uninstall.exe
fi

# The sums are of the file as published (signed, when it is), and it comes into place last.
cp "$exe" "$dist/.uninstall.exe.new"
sum=$(sha256sum "$dist/.uninstall.exe.new" | cut -d' ' -f1)
printf '%s  uninstall.exe\n' "$sum" >"$dist/.SHA256SUMS.new"
mv "$dist/.SHA256SUMS.new" "$dist/SHA256SUMS"
mv "$dist/.uninstall.exe.new" "$dist/uninstall.exe"
if [ "$signing" = 1 ]; then state=signed; else state=unsigned; fi
echo "release: dist/uninstall.exe ($state) sha256 $sum"
