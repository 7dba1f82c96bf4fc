#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The licence as everyone who gets the games finds it: COPYING is the GNU
# GPL's text; data/package/copyright is in Debian's machine-readable form,
# every file under the GPL but the ROM font tables, which have a paragraph of
# their own under CC BY-SA 4.0 with the same licence text as
# data/fonts/LICENSE, and its copyright line is the build's own; the
# AppStream metadata names the licence and every release of the changelog;
# the web pages name the version and link the licence, which the site holds.
#
#   licence_files.sh SOURCE_DIR BUILD_DIR WEB_BUILD
set -eu
source_dir=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
web=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# ---- COPYING ----------------------------------------------------------------
sed -n 1,2p "$source_dir/COPYING" | tr -s ' ' | grep -q '^ Version 3, 29 June 2007$' ||
    fail "COPYING is not the GNU GPL, version 3"
if [ -f /usr/share/common-licenses/GPL-3 ]; then
    cmp -s "$source_dir/COPYING" /usr/share/common-licenses/GPL-3 ||
        fail "COPYING differs from Debian's /usr/share/common-licenses/GPL-3"
fi

# ---- data/package/copyright -------------------------------------------------
copyright="$source_dir/data/package/copyright"
[ "$(head -n 1 "$copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
    fail "data/package/copyright does not begin with the Format line: $(head -n 1 "$copyright")"
# One line per paragraph: each field's name and first line, separated by |.
awk -v out="$work/paragraphs" '
    function flush() { if (line != "") print line > out; line = "" }
    /^$/ { flush(); next }
    /^[A-Za-z-]+:/ { field = $0; sub(/:.*/, "", field); value = $0; sub(/^[^:]*: */, "", value)
                     line = line (line == "" ? "" : "|") field "=" value; next }
    /^[ \t]/ { next }
    { print "BAD " NR ": " $0 > out }
    END { flush() }' "$copyright"
grep '^BAD ' "$work/paragraphs" && fail "data/package/copyright has lines that are neither a field nor a continuation"
head -n 1 "$work/paragraphs" | grep -q 'Upstream-Name=Korva Linx' || fail "the header names no Upstream-Name"
grep -qx 'Files=\*|Copyright=[^|]*|License=GPL-3+' "$work/paragraphs" ||
    fail "no paragraph puts every file under GPL-3+: $(grep '^Files=\*' "$work/paragraphs")"
grep -qx 'Files=host/pc/rom_font_data.cpp|Copyright=2015-2016 VileR|License=CC-BY-SA-4.0|Comment=.*' \
    "$work/paragraphs" || fail "the font tables have no paragraph of their own under CC-BY-SA-4.0"
# Every file a paragraph names is there; every licence a paragraph uses has
# its own paragraph with the text, and there is no other.
sed -n 's/^Files=\([^|]*\).*/\1/p' "$work/paragraphs" | tr ' ' '\n' | while read -r file; do
    case "$file" in *'*'*) continue ;; esac
    [ -f "$source_dir/$file" ] || fail "data/package/copyright names $file, which is not there"
done
used=$(sed -n 's/^Files=.*|License=\([^|]*\).*/\1/p' "$work/paragraphs" | sort -u)
given=$(sed -n 's/^License=\([^|]*\)$/\1/p' "$work/paragraphs" | sort -u)
[ "$used" = "$given" ] || fail "licences used: $(echo $used); licences given as paragraphs: $(echo $given)"
# The fonts' licence text, without the continuation lines' marks, is the
# one beside the fonts.
awk 'found && !/^ / { exit }
     found { sub(/^ /, ""); if ($0 == ".") $0 = ""; print }
     /^License: CC-BY-SA-4.0$/ && previous == "" { found = 1 }
     { previous = $0 }' "$copyright" >"$work/cc-in-copyright"
awk '/^-----/ { found = 1; next } found' "$source_dir/data/fonts/LICENSE" | sed -e '/./,$!d' >"$work/cc-beside-fonts"
[ -s "$work/cc-in-copyright" ] || fail "no text in the CC-BY-SA-4.0 paragraph"
diff "$work/cc-beside-fonts" "$work/cc-in-copyright" >&2 ||
    fail "the CC-BY-SA-4.0 text differs from data/fonts/LICENSE's"
# The copyright holder is the one the build gives the manual pages and the
# Windows edition (CMakeLists.txt).
said=$(sed -n 's/^set(KL_COPYRIGHT "\(.*\)")$/\1/p' "$source_dir/CMakeLists.txt")
[ -n "$said" ] || fail "CMakeLists.txt sets no KL_COPYRIGHT"
grep -qx "Files=\*|Copyright=$said|License=GPL-3+" "$work/paragraphs" ||
    fail "CMakeLists.txt names the copyright '$said'; data/package/copyright: $(grep '^Files=\*' "$work/paragraphs")"

# ---- AppStream ----------------------------------------------------------------
metainfo="$build/generated/io.github.korvalinx.korvalinx.metainfo.xml"
grep -q '<project_license>GPL-3.0-or-later AND CC-BY-SA-4.0</project_license>' "$metainfo" ||
    fail "the AppStream metadata names no project licence: $(grep project_license "$metainfo")"
# Its releases are the changelog's entries, newest first.
months="Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec"
awk -v months="$months" '
    /^korvalinx \(/ { version = $2; gsub(/[()]/, "", version) }
    /^ -- / { split(months, m, " "); for (i = 1; i <= 12; i++) number[m[i]] = i
              match($0, />  [A-Z][a-z][a-z], [0-9]+ [A-Z][a-z][a-z] [0-9]+ /)
              split(substr($0, RSTART + 3, RLENGTH - 4), d, " ")
              printf "<release version=\"%s\" date=\"%s-%02d-%02d\"/>\n", version, d[4], number[d[3]], d[2] }' \
    "$source_dir/data/package/changelog" >"$work/changelog-releases"
sed -n 's/^ *\(<release .*\/>\)$/\1/p' "$metainfo" >"$work/appstream-releases"
[ -s "$work/changelog-releases" ] || fail "no entries read from data/package/changelog"
diff "$work/changelog-releases" "$work/appstream-releases" >&2 ||
    fail "the AppStream releases are not the changelog's entries"

# ---- The web pages ------------------------------------------------------------
if [ -f "$web/index.html" ]; then
    version=$("$build/korvalinx" --version | sed -n '1s/^korvalinx //p')
    for page in index.html korvalinx.html korvalinx-classic.html; do
        grep -q "<footer[^>]*>.*Korva Linx $version .*<a href=\"COPYING.txt\"" "$web/$page" ||
            fail "the footer of $page names not version $version and the licence"
    done
    cmp -s "$web/COPYING.txt" "$source_dir/COPYING" || fail "the site's COPYING.txt is not COPYING"
else
    echo "(no web build in $web: its pages are not looked at)"
fi
echo "the licence files are in place and agree"
