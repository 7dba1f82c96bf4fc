#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# What makes two builds of the Windows edition the same bytes, and what its
# licence file holds: the programs' headers carry no time stamp; every file of
# the ZIP is dated EPOCH, the entries in the order of their names with no
# extra fields (owner, a second time stamp), and the installer takes the
# files so dated; LICENCES.txt opens with the project's copyright and holds
# the GPL's text and the fonts' licence whole.
#
#   release_bytes.sh STAGE ZIP EPOCH COPYRIGHT SOURCE_DIR
set -eu
stage=$1 zip=$2 epoch=$3 copyright=$4 source_dir=$5
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in unzip zipinfo od; do
    command -v "$tool" >/dev/null 2>&1 || fail "$tool is missing (make deps-windows-test)"
done
# u32 FILE OFFSET: the little-endian 32-bit number at OFFSET.
u32() { od -An -tu4 -j "$2" -N4 "$1" | tr -d ' '; }
for program in korvalinx.exe korvalinx-classic.exe; do
    header=$(u32 "$stage/$program" 60)
    [ "$(od -An -c -j "$header" -N2 "$stage/$program" | tr -d ' ')" = PE ] || fail "$program has no PE header"
    stamp=$(u32 "$stage/$program" $((header + 8)))
    [ "$stamp" = 0 ] || fail "$program carries the time stamp $stamp (the time of its build?)"
done
for file in "$stage"/*; do
    [ "$(stat -c %Y "$file")" = "$epoch" ] || fail "$(basename "$file") is dated $(stat -c %Y "$file"), not $epoch"
done
names=$(unzip -Z1 "$zip")
[ "$names" = "$(printf '%s\n' "$names" | LC_ALL=C sort)" ] || fail "the ZIP's entries are not in the order of their names"
# A ZIP's dates are local times of two seconds: EPOCH in UTC, rounded up.
expected=$(TZ=UTC date -d "@$(( (epoch + 1) / 2 * 2 ))" +%Y%m%d.%H%M%S)
dates=$(unzip -Z -T "$zip" | sed -n '/^[d-]/p' | awk '{print $7}' | sort -u)
[ "$dates" = "$expected" ] || fail "the ZIP's entries are dated $(echo $dates), not $expected"
zipinfo -v "$zip" | grep 'length of extra field' | grep -vq ' 0 bytes' && fail "an entry of the ZIP has an extra field"

licences="$stage/LICENCES.txt"
grep -qx "Copyright $copyright" "$licences" || fail "LICENCES.txt names not the copyright '$copyright'"
for text in "$source_dir/COPYING" "$source_dir/data/fonts/LICENSE"; do
    # The whole text, as one block of lines.
    lines=$(wc -l <"$text")
    first=$(head -n 1 "$text")
    found=no
    for at in $(grep -nxF -- "$first" "$licences" | cut -d: -f1); do
        tail -n "+$at" "$licences" | head -n "$lines" | cmp -s - "$text" && found=yes
    done
    [ "$found" = yes ] || fail "LICENCES.txt does not hold $(basename "$text") whole"
done
echo "the Windows edition carries no time stamp of its build, and its licences whole"
