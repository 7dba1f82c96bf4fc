# SPDX-License-Identifier: GPL-3.0-or-later
# A window run's frame log that cannot be written (/dev/full) is told once, as
# the first line fails, and the session goes on, as with a window's tone log;
# the run then ends with status 1, as a headless run does.
source "$(dirname "$0")/window_lib.bash"
require_tools
start_x
start_game "$1" --frame-log /dev/full
wait_window "Korva Linx"
# Some 500 steps would fill a buffer of the log: the line is there long before.
sleep 6
kill -0 "$GAME_PID" 2>/dev/null || fail "the session ended: $(cat "$WORK/game.err")"
kill -TERM "$GAME_PID"
wait_game_end 5
[ "$GAME_STATUS" = 1 ] || fail "exit status $GAME_STATUS after a quit request, not 1"
lines=$(wc -l <"$WORK/game.err")
[ "$lines" = 1 ] || fail "$lines lines on standard error: $(cat "$WORK/game.err")"
grep -q '^korvalinx: cannot write the frame log /dev/full: No space left on device; the log ends here$' \
    "$WORK/game.err" || fail "$(cat "$WORK/game.err")"
echo "PASS"
