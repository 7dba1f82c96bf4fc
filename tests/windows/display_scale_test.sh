# SPDX-License-Identifier: GPL-3.0-or-later
# The default window follows the display's scale, as Windows sets it (the
# programs are DPI-aware, so their windows are in the screen's pixels):
# under Wine with its DPI at 96, 120, 144 and 192 (100, 125, 150 and 200 %)
# on a screen of 2048x1536, korvalinx without a window size of its own
# opens at 960x720, 1280x960, 1280x960 and 1920x1440; at 200 % on a screen
# of 1600x1200 it opens at 1280x960, the largest that fits with its frame.
#
#   display_scale_test.sh KORVALINX_EXE
# shellcheck disable=SC2046,SC2207
source "$(dirname "$0")/../window/window_lib.bash"
require_tools
source "$(dirname "$0")/wine_lib.bash"
game_under_wine "$1"

# expect_default_window DPI SIZE: the window at that DPI opens at SIZE.
expect_default_window() {
    local dpi=$1 size=$2
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null ||
        fail "cannot set Wine's DPI to $dpi"
    rm -f "$KL_WINEPREFIX"/drive_c/users/*/AppData/Roaming/korvalinx/settings.conf
    start_game "$WORK/game"
    wait_window "Korva Linx"
    await_window_size ${size/x/ } "at $dpi DPI on $(xdotool getdisplaygeometry | tr ' ' x)"
    await_menu
    press Escape
    expect_clean_end "Esc" 15
    echo "at $dpi DPI on $(xdotool getdisplaygeometry | tr ' ' x): $size"
}

XVFB_SCREEN=2048x1536x24 start_x
expect_default_window 96 960x720
expect_default_window 120 1280x960
expect_default_window 144 1280x960
expect_default_window 192 1920x1440

end_wine
kill "$XVFB_PID"
wait "$XVFB_PID" 2>/dev/null
XVFB_SCREEN=1600x1200x24 start_x
expect_default_window 192 1280x960
echo "PASS"
