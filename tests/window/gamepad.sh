# SPDX-License-Identifier: GPL-3.0-or-later
# A gamepad plays korvalinx as a player would: SDL's virtual joystick,
# plugged into the real window's process (virtual_pad, the fifth argument).
# D-pad down and up move through the menu, A opens the controls dialog, up
# picks the joystick there, B leaves it, Start starts a run; the left stick
# and the D-pad steer (left 0, rest 64, right 128); B and A answer the quit
# prompt. A pad pulled out and another plugged in is followed.
source "$(dirname "$0")/window_lib.bash"
require_tools
PAD=${5:-}
[ -n "$PAD" ] && [ -x "$PAD" ] || { echo "SKIP: virtual_pad is not given"; exit 77; }
start_x
mkfifo "$WORK/pad"
# Held open for writing by this shell, so that the program's end of it
# never sees an end of file.
exec 5<>"$WORK/pad"
pad() { echo "$*" >&5; }
GAME_INPUT="$WORK/pad" start_game "$PAD" --record session.txt
wait_window "Korva Linx"
read -r W H < <(window_size)
picture_rect "$W" "$H"
await_menu

pad attach
sleep 0.5
pad press dpdown
expect_entry 1 "D-pad down"
pad press a
sleep 0.3
pad press dpup
sleep 0.3
pad press b
expect_entry 1 "A, D-pad up and B in the controls dialog"
grep -q ' key Up$' "$WORK/run/session.txt" || fail "D-pad up gave no Up key"
pad press dpup
expect_entry 0 "D-pad up"
pad press start
# The first square falls at 137..162 and reaches the ball's rows about 1.6 s
# into the run: the ball is out of its way by then, and the quit prompt
# (where the game stands still) comes before the next square.
pad hold dpright
expect_ball_at 230 "the D-pad held right"
pad release dpright
pad axis -32768
expect_ball_at 90 "the left stick pushed left"
pad axis 0
expect_ball_stays 90 "the stick let go"
readings=$(awk '$3 == "joystick" { printf "%s ", $4 }' "$WORK/run/session.txt")
[[ "$readings" =~ ^128\ (64\ )?0\ 64\ $ ]] || fail "the game read the pad as '$readings', not '128 64 0 64 '"

pad press b
sleep 0.3
pad press a
expect_entry 0 "B at the quit prompt, A to leave"

pad detach
sleep 0.3
pad attach
sleep 0.5
pad press dpdown
expect_entry 1 "D-pad down on a pad plugged in anew"
pad press x
expect_entry 2 "X (Space)"
press Escape
expect_clean_end "Esc"
echo "PASS"
