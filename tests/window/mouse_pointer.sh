# SPDX-License-Identifier: GPL-3.0-or-later
# The mouse in the real window behaves like the PC's mouse driver: the
# pointer's place says nothing, its motion moves the driver's position
# (across its range over the picture's width), and a pointer that leaves
# moves nothing. During a run steered by the mouse the pointer is held in the
# window; F12, a pause and the menu let it go, a click takes it back.
source "$(dirname "$0")/window_lib.bash"
require_tools
start_x
start_game "$1" --record session.txt
wait_window "Korva Linx"
read -r W H < <(window_size)
picture_rect "$W" "$H"
read -r WX WY < <(xdotool getwindowgeometry "$WID" | awk '/Position:/ {split($2, p, ","); print p[1], p[2]}')
# A window that has focus, as on a desktop: only then is a pointer held.
xdotool windowfocus "$WID" || fail "cannot focus the window"
await_menu

# pointer_inside: whether the pointer is over the window now.
pointer_inside() {
    local X Y
    eval "$(xdotool getmouselocation --shell | grep -E '^[XY]=')"
    [ "$X" -ge "$WX" ] && [ "$X" -lt $((WX + W)) ] && [ "$Y" -ge "$WY" ] && [ "$Y" -lt $((WY + H)) ]
}
# expect_pointer held|free WHAT: a pointer sent to the screen's corner stays
# in the window, or leaves it.
expect_pointer() {
    local i
    for i in $(seq 1 20); do
        xdotool mousemove 2 2
        sleep 0.05
        if pointer_inside; then [ "$1" = held ] && return 0; else [ "$1" = free ] && return 0; fi
        sleep 0.1
    done
    fail "the pointer is not $1 $2"
}


# The first square falls at 137..162; the ball keeps out of its way, and the
# checks in the run are over before the next one comes down.
# await_held WHAT: a held pointer is brought into the window.
await_held() {
    local i
    for i in $(seq 1 50); do
        pointer_inside && return 0
        sleep 0.1
    done
    fail "the pointer is not held $1"
}

xdotool mousemove 2 2
press Return
await_held "in a run steered by the mouse"
expect_ball_at 160 "the start of a run with the pointer outside the window"
# 180 points of a 960 wide picture: 120 of the driver's 640, from 320 to 440.
xdotool mousemove_relative 180 0
expect_ball_at 190 "moving the mouse right"
xdotool mousemove_relative -- -3000 0
expect_ball_at 90 "moving the mouse far left"
pointer_inside || fail "the pointer left the window in a run steered by the mouse"
expect_positions "440 0 " "moving the held mouse"

press F12
expect_pointer free "after F12"
# Back in, and 30 points to the right: 20 units. The way out and in moved
# nothing.
xdotool mousemove --window "$WID" 300 360
sleep 0.2
xdotool mousemove --window "$WID" 330 360
expect_positions "440 0 20 " "moving the free pointer out, in and right"
xdotool click 1
expect_pointer held "after a click in the run"

press space
expect_pointer free "in the pause"
xdotool mousemove 2 2
press space
await_held "when the run goes on"
press Escape
expect_pointer free "at the quit prompt"
press j
expect_entry 0 "leaving the run"
expect_pointer free "over the menu"
press Escape
expect_clean_end "Esc"
echo "PASS"
