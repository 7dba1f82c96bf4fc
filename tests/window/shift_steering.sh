# SPDX-License-Identifier: GPL-3.0-or-later
# A korvalinx run steered with the two SHIFT keys held down in the real
# window: T switches from the mouse to the keyboard, the left SHIFT runs the
# ball to its left limit, the right SHIFT to its right one, both together
# run it left, and the quit prompt takes the run back to the menu.
#
# The keys go by keycode (50 left, 62 right): xdotool 3.20160805 presses
# the left SHIFT as well for `keydown Shift_R`.
source "$(dirname "$0")/window_lib.bash"
require_tools
start_x
start_game "$1"
wait_window "Korva Linx"
read -r W H < <(window_size)
picture_rect "$W" "$H"
await_menu

hold_keys() { xdotool keydown --window "$WID" "$@" || fail "cannot hold $*"; }
let_go() { xdotool keyup --window "$WID" "$@" || fail "cannot release $*"; }

press Return t
expect_ball_stays 160 "the start of a run, the mouse untouched"
hold_keys 50
expect_ball_at 90 "holding the left SHIFT"
let_go 50
expect_ball_stays 90 "letting it go"
hold_keys 62
expect_ball_at 230 "holding the right SHIFT"
let_go 62
hold_keys 50 62
expect_ball_at 91 "holding both SHIFT keys"
let_go 50 62

press Escape
sleep 0.3
press j
expect_entry 0 "leaving the run at the quit prompt"
press Escape
expect_clean_end "Esc"
echo "PASS"
