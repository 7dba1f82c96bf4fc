# SPDX-License-Identifier: GPL-3.0-or-later
# Alt+Enter switches to fullscreen and back and never reaches the game (Enter
# would start a run from the menu); the picture keeps its 4:3 shape between
# black bars at every window size.
#
# Without a window manager nobody grants the fullscreen request, so the X
# window keeps its size; but the program then lays its picture out for the
# whole 1280x1024 screen, and that is what the test looks for.
source "$(dirname "$0")/window_lib.bash"
require_tools
start_x
start_game "$1"
wait_window "Korva Linx"

# expect_size W H: waits until the window has that size.
expect_size() {
    local i size
    for i in $(seq 1 30); do
        size=$(window_size)
        [ "$size" = "$1 $2" ] && return 0
        sleep 0.1
    done
    fail "window is $size, not $1 $2 after $3"
}

# expect_menu_in W H WHAT: the menu with entry 0 highlighted fills the 4:3
# picture of a W x H output, and the bars beside or above it stay black.
expect_menu_in() {
    picture_rect "$1" "$2"
    expect_entry 0 "$3"
    [ "$(window_size)" = "$1 $2" ] || return 0
    if [ "$PX" -gt 0 ]; then
        [ "$(lit_pixels "$WORK/shot.xwd" 0 0 "$PX" "$2")" = 0 ] || fail "left bar not black after $3"
        [ "$(lit_pixels "$WORK/shot.xwd" $((PX + PW)) 0 $(($1 - PX - PW)) "$2")" = 0 ] ||
            fail "right bar not black after $3"
    fi
    if [ "$PY" -gt 0 ]; then
        [ "$(lit_pixels "$WORK/shot.xwd" 0 0 "$1" "$PY")" = 0 ] || fail "top bar not black after $3"
    fi
}

expect_size 960 720 "start"
expect_menu_in 960 720 "start"

press alt+Return
expect_menu_in 1280 1024 "Alt+Enter"
press alt+Return
expect_menu_in 960 720 "a second Alt+Enter"

for size in "1200 600" "640 900" "1280 1024"; do
    set -- $size
    xdotool windowsize "$WID" "$1" "$2"
    expect_size "$1" "$2" "resizing"
    expect_menu_in "$1" "$2" "resizing to ${1}x$2"
done

kill -0 "$GAME_PID" 2>/dev/null || fail "the program ended"
press Escape
expect_clean_end "Esc"
echo "PASS"
