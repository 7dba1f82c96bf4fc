# SPDX-License-Identifier: GPL-3.0-or-later
# The real window of korvalinx under a virtual X server: title and size, the
# menu highlight following keys pressed through the X server (arrows, End,
# Space from text input exactly once), lower-case q not quitting, Esc ending
# the program with status 0.
source "$(dirname "$0")/window_lib.bash"
require_tools
start_x
start_game "$1"
wait_window "Korva Linx"

read -r W H < <(window_size)
[ "$W" = 960 ] && [ "$H" = 720 ] || fail "window is ${W}x${H}, not 960x720"
picture_rect "$W" "$H"

await_menu
press Down
expect_entry 1 "Down"
press Down Down
expect_entry 3 "Down Down"
press Up
expect_entry 2 "Up"
press End
expect_entry 5 "End"
press Home
expect_entry 0 "Home"
press space
expect_entry 1 "Space"
press Tab
expect_entry 2 "Tab"
press q
sleep 0.3
kill -0 "$GAME_PID" 2>/dev/null || fail "lower-case q ended the program"
expect_entry 2 "q"

press Escape
expect_clean_end "Esc"
echo "PASS"
