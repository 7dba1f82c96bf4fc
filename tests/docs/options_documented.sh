#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Every option that --help shows (the programs' one table of options) is
# described where a reader or a test looks for it, and nothing there names
# an option the programs do not have: an entry in OPTIONS of each game's
# manual page (data/man/), a line in the README's list with the same values,
# and an item in the list of tests/window/command_line.sh. Each gap is told
# on a line of its own, naming the file and the option.
#
#   options_documented.sh SOURCE_DIR KORVALINX KORVALINX_CLASSIC
set -eu
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
: >"$work/gaps"
gap() { printf '%s\n' "$*" >>"$work/gaps"; }

# help_options EXE: "NAME VALUES..." for each option of --help, in its order.
help_options() {
    "$1" --help | awk '
        /^Options:/ { on = 1; next }
        on && /^$/ { exit }
        on && /^  -/ {
            label = $0; sub(/^  /, "", label); sub(/  .*/, "", label); sub(/^-[A-Za-z], /, "", label)
            print label
        }'
}

# names FILE: the option names of a file of "NAME VALUES..." lines.
names() { cut -d' ' -f1 "$1" | sort -u; }

# each_missing FROM IN MESSAGE: a gap for each option of FROM that IN lacks,
# told by MESSAGE with the option for its %s.
each_missing() {
    for option in $(names "$1"); do
        # shellcheck disable=SC2059
        grep -q -- "^$option\( \|\$\)" "$2" || gap "$(printf "$3" "$option")"
    done
}

# The OPTIONS section of a manual page: the first line of each entry (the
# line after .TP), with roff's \- as -; every --name on it.
manual_options() {
    sed -n '/^\.SH OPTIONS/,/^\.SH [^O]/p' "$1" | awk 'previous == ".TP" { print } { previous = $0 }' |
        sed 's/\\-/-/g' | grep -o -- '--[a-z][a-z-]*' | sort -u
}

for exe in "$2" "$3"; do
    game=$(basename "$exe")
    help_options "$exe" >"$work/$game.help"
    [ -s "$work/$game.help" ] || { echo "FAIL: $game --help shows no options" >&2; exit 1; }
    page="data/man/$game.6.in"
    manual_options "$source_dir/$page" >"$work/$game.manual"
    each_missing "$work/$game.help" "$work/$game.manual" "$page has no entry for %s in OPTIONS (.TP, then a line naming it)"
    each_missing "$work/$game.manual" "$work/$game.help" "$page describes %s, which $game --help does not show"
done
sort -u "$work"/*.help >"$work/all.help"

# The README's list: "    --size WxH   text", several options on a line
# parted by " / "; the description starts after two blanks.
awk '/^## Options/ { on = 1; next } on && /^## / { exit } on && /^    -/ { print }' "$source_dir/README.md" |
    sed 's/^    //; s/  .*//' | sed 's| / |\n|g' | sed 's/^-[A-Za-z], //' >"$work/readme"
while read -r name values; do
    found=$(grep -- "^$name\( \|\$\)" "$work/readme" | head -n 1 || true)
    wanted=$(printf '%s %s' "$name" "$values" | sed 's/ $//')
    if [ -z "$found" ]; then
        gap "README.md's list of options (## Options) lacks $wanted"
    elif [ "$found" != "$wanted" ]; then
        gap "README.md's list of options gives '$found', where --help has '$wanted'"
    fi
done <"$work/all.help"
each_missing "$work/readme" "$work/all.help" "README.md lists %s, which --help does not show"

# The items that tests/window/command_line.sh expects --help to list.
test_script=tests/window/command_line.sh
list=$(awk '/for item in / { on = 1 } on { print } on && /; do/ { exit }' "$source_dir/$test_script" |
    sed 's/.*for item in //; s/; do.*//; s/\\$//' | tr '\n' ' ')
[ -n "$list" ] || gap "$test_script has no 'for item in ...; do' list of what --help shows"
eval "set -- $list"
: >"$work/listed"
for item in "$@"; do
    case $item in -*) printf '%s\n' "$item" | sed 's/^-[A-Za-z], //' >>"$work/listed" ;; esac
done
each_missing "$work/all.help" "$work/listed" "$test_script's list of what --help shows lacks %s"
each_missing "$work/listed" "$work/all.help" "$test_script's list names %s, which --help does not show"

if [ -s "$work/gaps" ]; then
    echo "FAIL: options missing from their documents or tests:" >&2
    sed 's/^/  /' "$work/gaps" >&2
    exit 1
fi
echo "$(wc -l <"$work/all.help") options of --help, each in both manual pages, the README and command_line.sh"
