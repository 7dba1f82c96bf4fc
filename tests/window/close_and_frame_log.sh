# SPDX-License-Identifier: GPL-3.0-or-later
# Closing korvalinx from outside (a quit request, as the window's close button
# sends) ends it at once with status 0 and writes no file but the frame log,
# which has one line per star step: increasing microseconds since start.
source "$(dirname "$0")/window_lib.bash"
require_tools
start_x
start_game "$1" --frame-log frames.log
wait_window "Korva Linx"
sleep 1

# SDL turns SIGTERM into the same quit event that closing the window gives.
kill -TERM "$GAME_PID"
expect_clean_end "a quit request"

log="$WORK/run/frames.log"
[ -f "$log" ] || fail "no frame log"
others=$(cd "$WORK/run" && ls | grep -v '^frames\.log$' || true)
[ -z "$others" ] || fail "files written besides the frame log: $others"
awk '
    !/^[0-9]+$/ { print "line " NR " is not a number: " $0; bad = 1; exit }
    NR > 1 && $1 <= last { print "line " NR " does not increase"; bad = 1; exit }
    { last = $1 }
    END { if (!bad && NR < 20) { print "only " NR " steps in a second"; bad = 1 }
          if (!bad && last > 30000000) { print "times are not microseconds since start"; bad = 1 }
          exit bad }' "$log" || fail "bad frame log"
echo "PASS"
