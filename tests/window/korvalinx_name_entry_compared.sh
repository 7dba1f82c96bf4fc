# SPDX-License-Identifier: GPL-3.0-or-later
# A run of korvalinx in its real window that ends by losing its energy (the
# pointer rests in the middle, so the ball stays under the first square) and
# reaches name entry: a prepared table whose last places hold 0 seconds gives
# any run of 1 to 84 seconds place 7. The table with the empty name field, the name
# "Bär Jan" typed through text input (B with SHIFT, ä as a character the
# keyboard map does not have) and the menu afterwards are compared with a
# headless run of the same steps; the written korvalin.bst holds the name
# with ä as byte 132.
#
# Left out of the comparison: the stars; the name field's blinking cursor
# cell; the time and level of the new row (how long a run lasts in whole
# seconds depends on where in a second it began and on the machine's pace;
# the file is checked for them).
# The rectangles of the cell helpers are split into their four numbers.
# shellcheck disable=SC2046,SC2207
source "$(dirname "$0")/window_lib.bash"
require_tools
require_compare "${3:-}"

prepare_table() {
    mkdir -p "$1"
    printf '"Anna      ",900\r\n"J\224rg      ",300\r\n"Mia       ",120\r\n"Ole       ",95\r\n"\216lfe      ",90\r\n"Tim       ",85\r\n"Ute       ",0\r\n"Vera      ",0\r\n"Wim       ",0\r\n"Xaver     ",0\r\n' \
        >"$1/korvalin.bst"
}
prepare_table "$WORK/run"
prepare_table "$WORK/headless"

# Name entry waits as long as it takes: 15 s is well inside it.
cat >"$WORK/steps.txt" <<'EOF'
at 0.5 key Enter
at 15 shot entry.png
at 15 type Bär Jan
at 15.5 shot named.png
at 16 key Enter
at 17 shot menu.png
EOF
run_headless "$1" "$WORK/steps.txt"

start_x
start_game "$1"
wait_window "Korva Linx"
point_pointer_at_centre
stars=(--star 15)

await_match 10 "the menu" menu.png "${stars[@]}"
press Return
time_of_row_7=(--mask $(vga_cells 15 23 8))
await_match 20 "name entry at place 7" entry.png "${stars[@]}" "${time_of_row_7[@]}" --mask $(vga_cells 15 13 1)
expect_differs "an empty name field from a typed name" named.png "${stars[@]}" "${time_of_row_7[@]}" \
    --mask $(vga_cells 15 13 1) --mask $(vga_cells 15 20 1)
type_text "Bär Jan"
await_match 5 "the typed name" named.png "${stars[@]}" "${time_of_row_7[@]}" --mask $(vga_cells 15 20 1)
press Return
await_match 5 "the menu after name entry" menu.png "${stars[@]}"

# The file: the new place 7 with the name in code page 437, the zeros moved
# down one place, the last dropped.
bst="$WORK/run/korvalin.bst"
[ -f "$bst" ] || fail "no korvalin.bst"
seconds=$(sed -n '7p' "$bst" | tr -d '\r' | LC_ALL=C sed -n 's/^"B\x84r Jan   ",\([0-9]*\)$/\1/p')
[ -n "$seconds" ] || fail "place 7 of korvalin.bst is not \"Bär Jan\" in code page 437: $(sed -n '7p' "$bst" | od -c | head -3)"
[ "$seconds" -ge 1 ] && [ "$seconds" -lt 85 ] || fail "the run lasted $seconds seconds, not 1..84"
printf '"Anna      ",900\r\n"J\224rg      ",300\r\n"Mia       ",120\r\n"Ole       ",95\r\n"\216lfe      ",90\r\n"Tim       ",85\r\n"B\204r Jan   ",%s\r\n"Ute       ",0\r\n"Vera      ",0\r\n"Wim       ",0\r\n' \
    "$seconds" >"$WORK/expected.bst"
cmp "$bst" "$WORK/expected.bst" >&2 || fail "korvalin.bst is not the table with the new place 7"
echo "korvalin.bst: place 7 \"Bär Jan\" with $seconds seconds, byte 132 for ä"

press Escape
expect_clean_end "Esc"
echo "PASS"
