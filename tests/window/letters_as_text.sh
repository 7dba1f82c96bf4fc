# Printable keys reach korvalinx through text input: lower-case x and q and a
# German umlaut do nothing in the menu, upper-case Q (SHIFT+q) ends the
# program with status 0.
source "$(dirname "$0")/window_lib.bash"
require_tools
start_x
start_game "$1"
wait_window "Korva Linx"
picture_rect 960 720
sleep 0.3
press x q adiaeresis odiaeresis
sleep 0.5
kill -0 "$GAME_PID" 2>/dev/null || fail "x, q, ä or ö ended the program"
capture "$WORK/shot.xwd"
[ "$(highlighted_entry "$WORK/shot.xwd")" = 0 ] || fail "x, q, ä or ö moved the highlight"
press shift+q
wait_game_end 5
[ -n "$GAME_STATUS" ] || fail "upper-case Q did not end the program"
[ "$GAME_STATUS" = 0 ] || fail "exit status $GAME_STATUS after Q"
echo "PASS"
