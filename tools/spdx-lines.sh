#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Every source file of the repository names its licence in an SPDX line near
# its top ("SPDX-License-Identifier: GPL-3.0-or-later", the ROM font tables
# CC-BY-SA-4.0), in the comment syntax of its kind: first, or after a line
# that must stay first (#!, <?xml, <!DOCTYPE).
#
#   spdx-lines.sh check [SOURCE_DIR]   names each tracked file without its line
#                                      (status 1), or of a kind it does not know
#   spdx-lines.sh add [SOURCE_DIR]     adds the line to each file without it
#
# Not source files, and left as they are: documents, pictures, tables and
# title pictures, the fuzzers' corpora and the tests' scripts of cases (the
# games read them), the licence texts and the changelog, JSON.
set -eu
mode=${1:-}
case "$mode" in
    check|add) ;;
    *) echo "usage: $0 check|add [SOURCE_DIR]" >&2; exit 2 ;;
esac
cd "${2:-$(dirname "$0")/..}"
git rev-parse --is-inside-work-tree >/dev/null 2>&1 || { echo "$0: $(pwd) is no git checkout" >&2; exit 77; }

exempt() {
    case "$1" in
        *.md|*.png|*.bst|*.ttl|*.webmanifest|data/windows/README.txt) return 0 ;;
        fuzz/corpus/*|tests/*/cases/*|tools/card_picture/*.txt) return 0 ;;
        COPYING|data/fonts/LICENSE|data/package/copyright|data/package/changelog) return 0 ;;
    esac
    return 1
}
licence() {
    case "$1" in
        host/pc/rom_font_data.cpp) echo CC-BY-SA-4.0 ;;
        *) echo GPL-3.0-or-later ;;
    esac
}
# The comment that carries the line in a file of this kind, or nothing.
comment() {
    case "$1" in
        *.cpp|*.h|*.js|*.rc.in) echo "// $2" ;;
        *.css) echo "/* $2 */" ;;
        *.sh|*.bash|*.py|*.cmake|*CMakeLists.txt|Makefile|*.sh.in|*.desktop.in|.gitignore|.clang-format|.ci/run| \
        data/desktop/korvalinx-start) echo "# $2" ;;
        *.nsi) echo "; $2" ;;
        *.html|*.xml.in|*.manifest|*.manifest.in) echo "<!-- $2 -->" ;;
        *.6.in) echo ".\\\" $2" ;;
    esac
}

missing=0
files=$(mktemp)
trap 'rm -f "$files"' EXIT
git ls-files >"$files"
while IFS= read -r file; do
    [ -f "$file" ] || continue
    exempt "$file" && continue
    line="SPDX-License-Identifier: $(licence "$file")"
    wrapped=$(comment "$file" "$line")
    if [ -z "$wrapped" ]; then
        echo "$file: of a kind tools/spdx-lines.sh does not know (give it a comment syntax, or list it as no source)"
        missing=1
        continue
    fi
    # The comment as a line of its own among the first three.
    head -n 3 "$file" | grep -qxF -- "$wrapped" && continue
    if [ "$mode" = check ]; then
        echo "$file: no line '$line' near its top"
        missing=1
        continue
    fi
    # After the one line that must stay first, else first.
    if head -n 1 "$file" | grep -qE '^(#!|<\?xml|<!DOCTYPE|<!doctype)'; then
        at=1
    else
        at=0
    fi
    # (The line through the environment: awk -v would take its backslashes.)
    LINE=$wrapped awk -v at="$at" 'NR == at + 1 { print ENVIRON["LINE"] } { print }
        END { if (NR < at + 1) print ENVIRON["LINE"] }' "$file" >"$file.spdx"
    cat "$file.spdx" >"$file"
    rm "$file.spdx"
    echo "added to $file"
done <"$files"
if [ "$mode" = check ] && [ "$missing" -ne 0 ]; then
    echo "Run tools/spdx-lines.sh add to add the lines that are missing." >&2
    exit 1
fi
exit "$missing"
