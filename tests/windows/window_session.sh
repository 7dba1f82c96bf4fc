# SPDX-License-Identifier: GPL-3.0-or-later
# A player's session of the Windows edition in its window, under Wine on a
# virtual X server: the menu, a run steered with both SHIFT keys (T switches
# from the mouse), its end by losing the energy, a name typed into the table
# and saved, and the menu again; the screens are compared with a native
# headless run of the same steps, the written korvalin.bst with the table
# that holds the new name, and the recording must hold both SHIFT keys.
#
#   window_session.sh KORVALINX_UNDER_WINE NATIVE_KORVALINX CAPTURE_COMPARE
# (The name is ASCII: Wine reads its keyboard map once, so a character that
# xdotool maps onto a spare key as it types never reaches it.)
# shellcheck disable=SC2046,SC2207
source "$(dirname "$0")/../window/window_lib.bash"
require_tools
require_compare "${3:-}"

prepare_table() {
    mkdir -p "$1"
    printf '"Anna      ",900\r\n"Mia       ",300\r\n"Ole       ",120\r\n"Tim       ",95\r\n"Ute       ",90\r\n"Udo       ",85\r\n"Vera      ",0\r\n"Wim       ",0\r\n"Xaver     ",0\r\n"Yvo       ",0\r\n' \
        >"$1/korvalin.bst"
}
prepare_table "$WORK/run"
prepare_table "$WORK/headless"
cat >"$WORK/steps.txt" <<'EOF2'
at 0.5 key Enter
at 15 shot entry.png
at 15 type Jan Ole
at 15.5 shot named.png
at 16 key Enter
at 17 shot menu.png
EOF2
run_headless "$2" "$WORK/steps.txt"

start_x
start_game "$1" --record "$WORK/session.txt"
wait_window "Korva Linx"
point_pointer_at_centre
stars=(--star 15)
await_match 30 "the menu" menu.png "${stars[@]}"

hold_keys() { xdotool keydown --window "$WID" "$@" || fail "cannot hold $*"; }
let_go() { xdotool keyup --window "$WID" "$@" || fail "cannot release $*"; }
read -r W H < <(window_size)
picture_rect "$W" "$H"
press Return t
expect_ball_stays 160 "the start of a run"
hold_keys 50
expect_ball_at 90 "holding the left SHIFT"
let_go 50
hold_keys 62
expect_ball_at 230 "holding the right SHIFT"
let_go 62

time_of_row_7=(--mask $(vga_cells 15 23 8))
await_match 90 "name entry at place 7" entry.png "${stars[@]}" "${time_of_row_7[@]}" --mask $(vga_cells 15 13 1)
# Capitals with the left SHIFT held by its own key event: Wine takes the
# state of SHIFT from the key events it has seen, not from a typed letter's.
typed_capital() { hold_keys 50; type_text "$1"; let_go 50; }
typed_capital J
type_text "an "
typed_capital O
type_text "le"
await_match 10 "the typed name" named.png "${stars[@]}" "${time_of_row_7[@]}" --mask $(vga_cells 15 20 1)
press Return
await_match 10 "the menu after name entry" menu.png "${stars[@]}"

bst="$WORK/run/korvalin.bst"
[ -f "$bst" ] || fail "no korvalin.bst"
seconds=$(sed -n '7p' "$bst" | tr -d '\r' | sed -n 's/^"Jan Ole   ",\([0-9]*\)$/\1/p')
[ -n "$seconds" ] || fail "place 7 of korvalin.bst is not \"Jan Ole\": $(sed -n '7p' "$bst" | od -c | head -3)"
printf '"Anna      ",900\r\n"Mia       ",300\r\n"Ole       ",120\r\n"Tim       ",95\r\n"Ute       ",90\r\n"Udo       ",85\r\n"Jan Ole   ",%s\r\n"Vera      ",0\r\n"Wim       ",0\r\n"Xaver     ",0\r\n' \
    "$seconds" >"$WORK/expected.bst"
cmp "$bst" "$WORK/expected.bst" >&2 || fail "korvalin.bst is not the table with the new place 7"

press Escape
expect_clean_end "Esc" 15
grep -q ' hold lshift$' "$WORK/session.txt" && grep -q ' hold rshift$' "$WORK/session.txt" ||
    fail "the recording does not hold both SHIFT keys: $(cat "$WORK/session.txt")"
echo "PASS"
