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
# The Down after them shows that they have been taken: the highlight is one
# entry down, no more.
press x q adiaeresis odiaeresis Down
expect_entry 1 "x, q, ä, ö, then Down"
kill -0 "$GAME_PID" 2>/dev/null || fail "x, q, ä or ö ended the program"
press shift+q
expect_clean_end "Q"
echo "PASS"
