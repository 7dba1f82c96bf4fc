# SPDX-License-Identifier: GPL-3.0-or-later
# On small screens the window opens whole on the screen: by default at the
# largest whole multiple of 320x240 that fits (640x480 on 800x600 and
# 1024x600), a size asked for held within the screen, and under a window
# manager (evilwm, with a thick frame) the frame on the screen too.
source "$(dirname "$0")/window_lib.bash"
require_tools evilwm xwininfo xprop
WM_PID=

stop_x() {
    [ -n "$WM_PID" ] && { kill "$WM_PID" 2>/dev/null; wait "$WM_PID" 2>/dev/null; }
    WM_PID=
    kill "$XVFB_PID" 2>/dev/null
    wait "$XVFB_PID" 2>/dev/null
    XVFB_PID=
}

start_wm() {
    local i
    evilwm -fn fixed --bw 10 >"$WORK/wm.log" 2>&1 &
    WM_PID=$!
    for i in $(seq 1 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && return 0
        kill -0 "$WM_PID" 2>/dev/null || fail "evilwm ended: $(cat "$WORK/wm.log")"
        sleep 0.1
    done
    fail "evilwm does not answer"
}

# geometry: "X Y W H" of the window's inside on the screen.
geometry() {
    xwininfo -id "$WID" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
        /^ *Width:/ {w = $NF} /^ *Height:/ {h = $NF} END {print x, y, w, h}'
}
# frame: "LEFT RIGHT TOP BOTTOM" of the window manager's frame (0 0 0 0 without one).
frame() {
    xprop -id "$WID" _NET_FRAME_EXTENTS 2>/dev/null |
        awk -F' = ' '/=/ {gsub(/ /, "", $2); split($2, f, ","); print f[1], f[2], f[3], f[4]; found = 1}
            END {if (!found) print 0, 0, 0, 0}'
}

# expect_window SCREEN_W SCREEN_H W H WHAT: waits until the window's inside
# is W x H (any size within the screen for W = any) and all of it, frame
# included, is on the screen.
expect_window() {
    local sw=$1 sh=$2 want_w=$3 want_h=$4 what=$5 i x y w h l r t b
    for i in $(seq 1 50); do
        read -r x y w h < <(geometry)
        read -r l r t b < <(frame)
        if { [ "$want_w" = any ] || { [ "$w" = "$want_w" ] && [ "$h" = "$want_h" ]; }; } &&
            [ $((x - l)) -ge 0 ] && [ $((y - t)) -ge 0 ] && [ $((x + w + r)) -le "$sw" ] && [ $((y + h + b)) -le "$sh" ]; then
            echo "$what: ${w}x$h at $x,$y, frame $l $r $t $b"
            return 0
        fi
        sleep 0.1
    done
    fail "$what on a ${sw}x$sh screen: a window of ${w}x$h at $x,$y with the frame $l $r $t $b, not ${want_w}x$want_h all on the screen"
}

# open_and_check SW SH W H WHAT OPTION...
open_and_check() {
    local sw=$1 sh=$2 w=$3 h=$4 what=$5
    shift 5
    start_game "$EXE" "$@"
    wait_window "Korva Linx"
    expect_window "$sw" "$sh" "$w" "$h" "$what"
    stop_game
}

EXE=$1
for screen in 800x600 1024x600; do
    sw=${screen%x*}
    sh=${screen#*x}
    XVFB_SCREEN=${screen}x24
    start_x
    rm -rf "$XDG_CONFIG_HOME"
    open_and_check "$sw" "$sh" 640 480 "the default size"
    open_and_check "$sw" "$sh" "$sw" "$sh" "--size 16384x16384" --size 16384x16384
    start_wm
    open_and_check "$sw" "$sh" 640 480 "the default size in a frame"
    # Fullscreen and back is no size of the player's: the settings keep none.
    start_game "$EXE"
    wait_window "Korva Linx"
    focus_window
    expect_window "$sw" "$sh" 640 480 "the window before F11"
    # Sizes in the first second are the window's own as it opens: this one
    # must come later (a lower bound; a slow machine only adds to it).
    sleep 1.5
    press F11
    expect_window "$sw" "$sh" "$sw" "$sh" "F11"
    press F11
    expect_window "$sw" "$sh" 640 480 "a second F11"
    sleep 1
    stop_game
    grep -qx "fullscreen = no" "$XDG_CONFIG_HOME/korvalinx/settings.conf" || fail "F11 was not kept"
    ! grep -q "^window-size" "$XDG_CONFIG_HOME/korvalinx/settings.conf" ||
        fail "leaving fullscreen was kept as the player's size: $(grep "^window-size" "$XDG_CONFIG_HOME/korvalinx/settings.conf")"
    mkdir -p "$XDG_CONFIG_HOME/korvalinx"
    echo "window-size = 16384x16384" >"$XDG_CONFIG_HOME/korvalinx/settings.conf"
    open_and_check "$sw" "$sh" $((sw - 20)) $((sh - 20)) "the settings' 16384x16384 in a frame"
    open_and_check "$sw" "$sh" 700 $((sh - 20)) "--size 700x600 in a frame" --size 700x600
    grep -qx "window-size = 16384x16384" "$XDG_CONFIG_HOME/korvalinx/settings.conf" ||
        fail "the size the window was held to was taken for the player's: $(cat "$XDG_CONFIG_HOME/korvalinx/settings.conf")"
    stop_x
done
echo "PASS"
