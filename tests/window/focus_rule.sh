# SPDX-License-Identifier: GPL-3.0-or-later
# The focus rule: a window that had focus and lost it, or is minimised,
# stands still (no steps, the machine clock stopped) and goes on where it
# was; with --run-in-background it runs on. Where nothing takes the focus
# away (Xvfb, no window manager) the game runs as ever.
#
# Without a window manager, SDL gives its window the focus itself when it
# shows it; the test gives it back with `xdotool windowfocus` and takes it
# away by focusing another program's window (xlogo). Minimising is what a
# window manager does to the window: it unmaps it (`xdotool windowunmap`).
source "$(dirname "$0")/window_lib.bash"
require_tools xlogo
start_x

# keys_taken: how many keystrokes the game has taken (its recording says).
keys_taken() {
    awk '$3 == "key" { n++ } END { print n + 0 }' "$WORK/run/session.txt" 2>/dev/null || echo 0
}
# down_key: Down to the menu; returns once the game has taken it, and keeps
# the wall time then (in microseconds) in TAKEN.
TAKEN=()
down_key() {
    local before deadline=$((SECONDS + $(patience 5)))
    before=$(keys_taken)
    press Down
    until [ "$(keys_taken)" -gt "$before" ]; do
        [ "$SECONDS" -lt "$deadline" ] || fail "the game did not take a Down: $(cat "$WORK/run/session.txt")"
        sleep 0.05
    done
    TAKEN+=("${EPOCHREALTIME/./}")
}
# time_away N M: the wall time between the N-th and the M-th keystroke the
# game took that was not machine time (from the recording), in tenths of a
# second.
time_away() {
    awk -v n="$1" -v m="$2" -v wall="$(( (TAKEN[$2 - 1] - TAKEN[$1 - 1]) / 100000 ))" '
        $3 == "key" { k++; if (k == n) a = $2; if (k == m) b = $2 }
        END { printf "%d\n", wall - (b - a) * 10 }' "$WORK/run/session.txt"
}
# expect_away N M LEAST|MOST TENTHS WHAT: that time, at least or at most TENTHS.
expect_away() {
    local away
    away=$(time_away "$1" "$2")
    if [ "$3" = least ]; then
        [ "$away" -ge "$4" ] || fail "$5: of the time between, only $away tenths of a second were no game time:
$(cat "$WORK/run/session.txt")"
    else
        [ "$away" -le "$4" ] || fail "$5: $away tenths of a second of the time between were no game time:
$(cat "$WORK/run/session.txt")"
    fi
}

start_other_window 100x100+0+0

start_game "$1" --record session.txt
wait_window "Korva Linx"
await_menu
await_pictures moving "as it starts, nothing having taken the focus away"
down_key
xdotool windowunmap "$WID"
sleep 2
# Shown again, it stands still until it has the focus back.
xdotool windowmap "$WID"
focus_window
down_key
expect_away 1 2 least 10 "minimised for 2 s"

await_pictures moving "with focus"
down_key
xdotool windowfocus "$OTHER"
await_pictures still "in the background"
sleep 1
xdotool windowfocus "$WID"
await_pictures moving "with focus back"
down_key
expect_away 3 4 least 10 "in the background for more than 1.5 s"
press Escape
expect_clean_end "Esc"

TAKEN=()
start_game "$1" --record session.txt --run-in-background
wait_window "Korva Linx"
xdotool windowfocus "$WID"
await_menu
down_key
xdotool windowfocus "$OTHER"
await_pictures moving "in the background with --run-in-background"
xdotool windowunmap "$WID"
sleep 1.5
xdotool windowmap "$WID"
xdotool windowfocus "$WID"
down_key
expect_away 1 2 most 9 "with --run-in-background, in the background and minimised for 1.5 s and more"
press Escape
expect_clean_end "Esc with --run-in-background"
echo "PASS"
