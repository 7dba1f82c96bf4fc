#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Packs square PNG pictures into one Windows icon file (each picture kept as
# PNG, which Windows Vista and later read in icons of every size).
#
#   make-ico.sh OUTPUT.ico PICTURE.png...
set -eu
out=$1
shift
# A little-endian number of 2 or 4 bytes, as octal escapes for printf.
le() {
    value=$1 bytes=$2 text=""
    while [ "$bytes" -gt 0 ]; do
        text="$text\\$(printf '%03o' $((value % 256)))"
        value=$((value / 256))
        bytes=$((bytes - 1))
    done
    printf '%s' "$text"
}
# The width of a PNG, from its IHDR chunk (bytes 16 to 19, big-endian).
width_of() { od -An -tu1 -j16 -N4 "$1" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4 }'; }

count=$#
offset=$((6 + 16 * count))
{
    # shellcheck disable=SC2059
    printf "$(le 0 2)$(le 1 2)$(le "$count" 2)"
    for picture in "$@"; do
        side=$(width_of "$picture")
        size=$(wc -c <"$picture")
        # A side of 256 is written as 0.
        # shellcheck disable=SC2059
        printf "$(le $((side % 256)) 1)$(le $((side % 256)) 1)$(le 0 1)$(le 0 1)$(le 1 2)$(le 32 2)$(le "$size" 4)$(le "$offset" 4)"
        offset=$((offset + size))
    done
    cat "$@"
} >"$out.part"
mv "$out.part" "$out"
