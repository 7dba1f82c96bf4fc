# SPDX-License-Identifier: GPL-3.0-or-later
# Printable keys reach korvalinx through text input: lower-case x and q and a
# German umlaut do nothing in the menu, upper-case Q (SHIFT+q) ends the
# program with status 0.
source "$(dirname "$0")/window_lib.bash"
require_tools
start_x
start_game "$1"
wait_window "Korva Linx"
await_menu
press x q adiaeresis odiaeresis
sleep 0.5
kill -0 "$GAME_PID" 2>/dev/null || fail "x, q, ä or ö ended the program"
capture "$WORK/shot.xwd"
[ "$(highlighted_entry "$WORK/shot.xwd")" = 0 ] || fail "x, q, ä or ö moved the highlight"
press shift+q
expect_clean_end "Q"
echo "PASS"
