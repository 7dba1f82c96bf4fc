# SPDX-License-Identifier: GPL-3.0-or-later
# In a run steered by the mouse, motion of the pointer while another window
# has the focus moves nothing when the focus comes back: the driver's
# position is where it was. And when the pointer is outside the window just
# as a run takes it, its first motion counts.
#
# As in the test of the focus rule, without a window manager: the focus goes
# to another program's window (xlogo) while the pointer moves over the
# game's, which a window manager that focuses the window under the pointer
# would not let happen.
source "$(dirname "$0")/window_lib.bash"
require_tools xlogo
start_x
start_other_window 100x100-0-0

start_game "$1" --record session.txt
wait_window "Korva Linx"
focus_window
await_menu

# The pointer outside the window as the run takes it: the first motion
# moves the ball (180 points of the picture's width: 120 of the driver's 640).
# await_held: waits until the run holds the pointer in the window.
await_held() {
    local i X Y WX WY
    read -r WX WY < <(xdotool getwindowgeometry "$WID" | awk '/Position:/ {split($2, p, ","); print p[1], p[2]}')
    for i in $(seq 1 50); do
        eval "$(xdotool getmouselocation --shell | grep -E '^[XY]=')"
        [ "$X" -ge "$WX" ] && [ "$X" -lt $((WX + W)) ] && [ "$Y" -ge "$WY" ] && [ "$Y" -lt $((WY + H)) ] && return 0
        sleep 0.1
    done
    fail "the run does not hold the pointer"
}
xdotool mousemove 50 50
press Return
await_held
expect_ball_at 160 "the start of a run"
dx=$((180 * PW / 960))
xdotool mousemove_relative "$dx" 0
expect_ball_at 190 "the first motion of the mouse in the run"
expect_positions "440 " "the first motion"

# Another window takes the focus; the pointer goes over the game's window
# and about it; the focus comes back.
xdotool windowfocus "$OTHER"
sleep 0.5
xdotool mousemove --window "$WID" $((W / 4)) $((H / 2))
xdotool mousemove_relative 150 0
xdotool mousemove_relative 150 0
xdotool mousemove_relative -- -100 0
sleep 0.5
focus_window
expect_ball_stays 190 "motion while another window had the focus"
expect_positions "440 " "motion while another window had the focus"
# And the mouse steers again from where it was.
xdotool click --window "$WID" 1
xdotool mousemove_relative -- "-$dx" 0
expect_ball_at 160 "moving the mouse back"
echo "PASS"
