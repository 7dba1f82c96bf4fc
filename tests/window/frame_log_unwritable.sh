# A window run's frame log that cannot be written (/dev/full) is told once, as
# the first line fails, and the session goes on, as with a window's tone log.
source "$(dirname "$0")/window_lib.bash"
require_tools
start_x
start_game "$1" --frame-log /dev/full
wait_window "Korva Linx"
# Some 500 steps would fill a buffer of the log: the line is there long before.
sleep 6
kill -0 "$GAME_PID" 2>/dev/null || fail "the session ended: $(cat "$WORK/game.err")"
kill -TERM "$GAME_PID"
expect_clean_end "a quit request"
lines=$(wc -l <"$WORK/game.err")
[ "$lines" = 1 ] || fail "$lines lines on standard error: $(cat "$WORK/game.err")"
grep -q '^korvalinx: cannot write the frame log /dev/full: No space left on device; the log ends here$' \
    "$WORK/game.err" || fail "$(cat "$WORK/game.err")"
echo "PASS"
