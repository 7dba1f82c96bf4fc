#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# `make release-check`: makes the release of the commit checked out twice,
# in two folders of different names and depths under WORK, the second later
# and from a shell with another umask, time zone and locale, and compares the
# two byte for byte. It names the first artifact that differs (and keeps both
# for a look); it passes when every one is the same.
#
#   release-check.sh WORK
#
# The environment of release.sh (JOBS, KL_WINDOWS_DEPS, RELEASE_URL) is
# passed on to both.
set -eu
[ $# -eq 1 ] || { echo "usage: $0 WORK" >&2; exit 2; }
case "$1" in /*) work=$1 ;; *) work=$(pwd)/$1 ;; esac
release="$(cd "$(dirname "$0")" && pwd)/release.sh"
rm -rf "$work"
first="$work/a"
second="$work/second/build-of-the-same-commit"
mkdir -p "$first" "$second"

started=$(date +%s)
sh "$release" "$first/work" "$first/dist"
(umask 077 && TZ=Pacific/Kiritimati LC_ALL=C LANG=C sh "$release" "$second/work" "$second/dist")
echo "Both builds took $(( $(date +%s) - started )) s; comparing them"

# The artifacts in the order of SHA256SUMS, then the sums and the manifests.
(cd "$first/dist" && sed 's/^[0-9a-f]*  //' SHA256SUMS && find . -type f | sed 's|^\./||' | LC_ALL=C sort) |
    awk '!seen[$0]++' >"$work/first-files"
(cd "$second/dist" && sed 's/^[0-9a-f]*  //' SHA256SUMS && find . -type f | sed 's|^\./||' | LC_ALL=C sort) |
    awk '!seen[$0]++' >"$work/second-files"
if ! cmp -s "$work/first-files" "$work/second-files"; then
    diff "$work/first-files" "$work/second-files" >&2 || true
    echo "release-check: the two builds made different files" >&2
    exit 1
fi
# inside FILE: what differs within an archive that differs.
inside() {
    look="$work/inside"
    rm -rf "$look"
    mkdir -p "$look/first" "$look/second"
    for build in first second; do
        [ "$build" = first ] && from="$first/dist/$1" || from="$second/dist/$1"
        case "$1" in
            *.zip) unzip -q "$from" -d "$look/$build" ;;
            *.deb) dpkg-deb -R "$from" "$look/$build/package" ;;
            *.tar.gz) tar -xzf "$from" -C "$look/$build" ;;
            *) return 0 ;;
        esac
    done
    changed=$(diff -rq "$look/first" "$look/second" | head -n 1)
    echo "  ${changed:-the files inside are the same: their dates, modes, owners or order differ}" >&2
}
while read -r file; do
    if ! cmp -s "$first/dist/$file" "$second/dist/$file"; then
        echo "release-check: $file differs between $first/dist and $second/dist" >&2
        inside "$file"
        exit 1
    fi
done <"$work/first-files"
echo "release-check: the two builds are the same, byte for byte:"
sed 's/^/  /' "$first/dist/SHA256SUMS"
