# SPDX-License-Identifier: GPL-3.0-or-later
# The window's icon is the game's. The keys of the window: F11 switches fullscreen like Alt+Enter, F8/F9 set
# the volume and F7 the sound, shown for a moment in the title, F12 frees
# the pointer; none of them reaches the game (the recording of the session
# holds none). What the player changes is kept in the settings file for the
# next run; what the command line sets is not; a damaged file gives the
# defaults and one line on standard error.
source "$(dirname "$0")/window_lib.bash"
require_tools xprop
start_x
SETTINGS="$XDG_CONFIG_HOME/korvalinx/settings.conf"

# expect_setting LINE WHAT: the settings file holds LINE.
expect_setting() {
    local i
    for i in $(seq 1 30); do
        grep -qx -- "$1" "$SETTINGS" 2>/dev/null && return 0
        sleep 0.1
    done
    fail "after $2 the settings file does not say '$1': $(grep -v '^#' "$SETTINGS" 2>&1)"
}
end_with_esc() {
    press Escape
    expect_clean_end "Esc $1"
}

start_game "$1" --record session.txt
wait_window "Korva Linx"
xprop -id "$WID" _NET_WM_ICON | grep -q "Icon (64 x 64)" || fail "the window has no 64x64 icon"
picture_rect 960 720
await_menu
press F11
picture_rect 1280 1024
expect_entry 0 "F11"
expect_setting "fullscreen = yes" "F11"
press F11
picture_rect 960 720
expect_entry 0 "a second F11"
expect_setting "fullscreen = no" "a second F11"
press F8 F8
expect_title "Korva Linx — volume 80 %" "F8 twice"
press F7
expect_title "Korva Linx — sound off" "F7"
expect_setting "mute = yes" "F7"
press F9
expect_title "Korva Linx — volume 90 %" "F9, which turns the sound on"
expect_setting "volume = 90" "F9"
expect_setting "mute = no" "F9"
press F12
expect_title "Korva Linx" "a moment"
xdotool windowsize "$WID" 800 600
expect_setting "window-size = 800x600" "resizing the window"
picture_rect 800 600
# Space after the window keys: the highlight moves by one, so the game took
# Space and nothing else.
press space
expect_entry 1 "the window keys and Space"
end_with_esc "in the first run"
keys=$(awk '$3 == "key" { printf "%s ", $4 }' "$WORK/run/session.txt")
[ "$keys" = "Space Esc " ] || fail "the game was given the keys '$keys', not 'Space Esc '"

# The command line's settings are for this run only.
start_game "$1" --volume 30 --size 640x480
wait_window "Korva Linx"
focus_window
[ "$(window_size)" = "640 480" ] || fail "--size 640x480 gave a window of $(window_size)"
press F7
expect_title "Korva Linx — sound off" "F7 in a run with --volume 30"
expect_setting "mute = yes" "F7 with --volume 30"
end_with_esc "in the second run"
expect_setting "volume = 90" "a run with --volume 30"
expect_setting "window-size = 800x600" "a run with --size 640x480"

# The next run has what the player left.
start_game "$1"
wait_window "Korva Linx"
focus_window
[ "$(window_size)" = "800 600" ] || fail "the kept window size 800x600 gave a window of $(window_size)"
press F7
expect_title "Korva Linx — volume 90 %" "F7 in a run after a muted one"
end_with_esc "in the third run"
[ ! -s "$WORK/game.err" ] || fail "a good settings file gave messages: $(cat "$WORK/game.err")"

# A damaged file: the defaults, and one line that names the file.
printf 'window-size = huge\n\001\002\003\nvolume = 50\nfullscreen = perhaps\n' >"$SETTINGS"
start_game "$1"
wait_window "Korva Linx"
focus_window
[ "$(window_size)" = "960 720" ] || fail "a damaged window size gave a window of $(window_size)"
press F9
expect_title "Korva Linx — volume 60 %" "F9 after the file's volume 50"
end_with_esc "with a damaged settings file"
[ "$(wc -l <"$WORK/game.err")" = 1 ] || fail "a damaged settings file gave not one line: $(cat "$WORK/game.err")"
grep -q "settings.conf" "$WORK/game.err" || fail "the message does not name the file: $(cat "$WORK/game.err")"
echo "PASS"
