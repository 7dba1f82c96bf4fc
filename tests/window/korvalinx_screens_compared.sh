# SPDX-License-Identifier: GPL-3.0-or-later
# korvalinx in its real window shows what a headless run of the same keys
# draws: the menu as the highlight moves, the controls dialog (at the mouse,
# as a mouse driver answers; Up moves to the joystick), the high-score screen
# of a prepared table (names with umlauts), the help and info screens, the
# menu rebuilt after each, a run quit at its prompt, the menu after the
# answer j. Each screen is compared pixel
# by pixel once it has come to rest; only the stars are left out (placed from
# the time of day) and, on the play screen, the seconds of the clock (the run
# may reach its first frame just after a second has begun).
# The rectangles of the cell helpers are split into their four numbers.
# shellcheck disable=SC2046,SC2207
source "$(dirname "$0")/window_lib.bash"
require_tools
require_compare "${3:-}"

prepare_table() {
    mkdir -p "$1"
    printf '"Anna      ",900\r\n"J\224rg      ",300\r\n"Mia       ",120\r\n"Ole       ",61\r\n"\216lfe      ",30\r\n"Tim       ",10\r\n"Ute       ",9\r\n"Vera      ",5\r\n"Wim       ",1\r\n"Xaver     ",0\r\n' \
        >"$1/korvalin.bst"
}
prepare_table "$WORK/run"
prepare_table "$WORK/headless"
cp "$WORK/run/korvalin.bst" "$WORK/table.bst"

# The same steps without a window. Enter and Esc together: the Esc waits in
# the keyboard buffer and opens the quit prompt in the run's first frame.
cat >"$WORK/steps.txt" <<'EOF'
at 0.5 shot menu.png
at 1 key Down
at 1.5 shot menu_1.png
at 2 key Enter
at 2.5 shot controls_mouse.png
at 3 key Up
at 3.5 shot controls_joystick.png
at 4 key Down
at 4.5 key Esc
at 5 shot menu_1_again.png
at 5.5 key Down
at 6 shot menu_2.png
at 6.5 key Enter
at 7 shot high_scores.png
at 7.5 key Space
at 8 shot menu_2_again.png
at 8.5 key Down
at 9 key Enter
at 9.5 shot help.png
at 10 key x
at 10.5 shot menu_3.png
at 11 key Down
at 11.5 key Enter
at 12 shot info.png
at 12.5 key Enter
at 13 shot menu_4.png
at 13.5 key Home
at 14 key Enter
at 14 key Esc
at 16 shot quit_prompt.png
at 16.5 key j
at 17 shot menu_after_run.png
EOF
run_headless "$1" "$WORK/steps.txt"

start_x
start_game "$1"
wait_window "Korva Linx"
point_pointer_at_centre
stars=(--star 15)

await_match 10 "the menu" menu.png "${stars[@]}"
expect_differs "the highlighted entry" menu_1.png "${stars[@]}"
press Down
await_match 5 "the menu after Down" menu_1.png "${stars[@]}"
press Return
await_match 5 "the controls dialog at Maus" controls_mouse.png "${stars[@]}"
press Up
await_match 5 "the controls dialog after Up" controls_joystick.png "${stars[@]}"
press Down
await_match 5 "the controls dialog back at Maus" controls_mouse.png "${stars[@]}"
press Escape
await_match 5 "the menu after the controls dialog" menu_1_again.png "${stars[@]}"
press Down
await_match 5 "the menu at Bestenliste zeigen" menu_2.png "${stars[@]}"
press Return
await_match 5 "the high-score screen" high_scores.png "${stars[@]}"
press space
await_match 5 "the menu after the high-score screen" menu_2_again.png "${stars[@]}"
press Down
await_match 5 "the menu at Hilfe zeigen" menu_3.png "${stars[@]}"
press Return
await_match 5 "the help screen" help.png "${stars[@]}"
press x
await_match 5 "the menu after the help screen" menu_3.png "${stars[@]}"
press Down
await_match 5 "the menu at Informationen" menu_4.png "${stars[@]}"
press Return
await_match 5 "the info screen" info.png "${stars[@]}"
press Return
await_match 5 "the menu after the info screen" menu_4.png "${stars[@]}"
press Home
await_match 5 "the menu after Home" menu.png "${stars[@]}"
press Return Escape
await_match 10 "the quit prompt of a run" quit_prompt.png "${stars[@]}" --mask $(vga_cells 15 33 2)
press j
await_match 5 "the menu after the run" menu_after_run.png "${stars[@]}"

cmp -s "$WORK/run/korvalin.bst" "$WORK/table.bst" || fail "korvalin.bst changed without a name entry"
others=$(cd "$WORK/run" && ls | grep -v '^korvalin\.bst$' || true)
[ -z "$others" ] || fail "files written: $others"

press Escape
expect_clean_end "Esc"
echo "PASS"
