#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The installed manual pages render without a warning from groff (-ww, all
# of them) or man, and every option of --help begins an entry of its own in
# OPTIONS: an entry whose .TP is missing runs into the paragraph before it,
# which no warning reports.
#
#   manual_pages.sh BUILD_DIR
set -eu
build=$1
for tool in man groff; do
    command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "FAIL: $*" >&2; exit 1; }
for page in korvalinx korvalinx-classic korvalinx-server korvalinx-submit; do
    source="$prefix/share/man/man6/$page.6.gz"
    gzip -dc "$source" >"$work/$page.6"
    complaints=$(LC_ALL=C.UTF-8 groff -ww -man -Tutf8 -z "$work/$page.6" 2>&1) || fail "groff cannot render $page.6"
    [ -z "$complaints" ] || fail "groff warns about $page.6: $complaints"
    complaints=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$source" 2>&1 >/dev/null) ||
        fail "man cannot render $page.6"
    [ -z "$complaints" ] || fail "man warns about $page.6: $complaints"

    # The OPTIONS section as a reader sees it; an entry's first line is
    # indented by exactly 7 columns and starts with its option.
    LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$source" 2>/dev/null | col -b |
        awk '/^[A-Z]/ { section = $0 } section == "OPTIONS"' >"$work/options.txt"
    [ -s "$work/options.txt" ] || fail "$page.6 has no OPTIONS section"
    options=$("$prefix/bin/$page" --help | grep -o -- '--[a-z][a-z-]*' | sort -u)
    for option in $options; do
        grep -q -- "$option" "$work/options.txt" || fail "$page.6 does not describe $option"
        grep -Eq -- "^ {7}(-[a-zA-Z], )?$option([ ,=]|\$)" "$work/options.txt" ||
            fail "$page.6: $option does not begin an entry of OPTIONS (a .TP missing before it?): " \
                 "$(grep -m1 -- "$option" "$work/options.txt" | sed 's/^ *//')"
    done
done
echo "every manual page renders cleanly and gives every option of --help an entry"
