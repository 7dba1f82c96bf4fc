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

# expect_pictures moving|frozen WHAT: two captures half a second apart
# differ (the stars of the menu move every step), or do not.
expect_pictures() {
    sleep 0.3  # what was under way when it changed
    capture "$WORK/one.xwd"
    sleep 0.5
    capture "$WORK/two.xwd"
    if cmp -s "$WORK/one.xwd" "$WORK/two.xwd"; then
        [ "$1" = frozen ] || fail "the game stands still $2"
    else
        [ "$1" = moving ] || fail "the game does not stand still $2"
    fi
}
# machine_time_between N M: the machine time between the N-th and the M-th
# keystroke the game took (from the recording), in tenths of a second.
machine_time_between() {
    awk -v n="$1" -v m="$2" '$3 == "key" { k++; if (k == n) a = $2; if (k == m) b = $2 }
                             END { printf "%d\n", (b - a) * 10 }' "$WORK/run/session.txt"
}
# down_key: Down to the menu, once the game has had the time to take it.
down_key() {
    press Down
    sleep 0.3
}

start_other_window 100x100+0+0

start_game "$1" --record session.txt
wait_window "Korva Linx"
await_menu
expect_pictures moving "as it starts, nothing having taken the focus away"
down_key
xdotool windowunmap "$WID"
sleep 2
xdotool windowmap "$WID"
sleep 0.3
down_key
# 2.6 s apart, of which 2.3 s minimised.
[ "$(machine_time_between 1 2)" -lt 15 ] || fail "the time minimised was game time: $(cat "$WORK/run/session.txt")"

xdotool windowfocus "$WID"
expect_pictures moving "with focus"
down_key
xdotool windowfocus "$OTHER"
expect_pictures frozen "in the background"
sleep 1
xdotool windowfocus "$WID"
expect_pictures moving "with focus back"
down_key
[ "$(machine_time_between 3 4)" -lt 15 ] || fail "the time in the background was game time: $(cat "$WORK/run/session.txt")"
press Escape
expect_clean_end "Esc"

start_game "$1" --record session.txt --run-in-background
wait_window "Korva Linx"
xdotool windowfocus "$WID"
await_menu
down_key
xdotool windowfocus "$OTHER"
expect_pictures moving "in the background with --run-in-background"
xdotool windowunmap "$WID"
sleep 1.5
xdotool windowmap "$WID"
sleep 0.3
xdotool windowfocus "$WID"
down_key
# 3.2 s apart, in the background or minimised from the first to the last.
[ "$(machine_time_between 1 2)" -ge 25 ] || fail "with --run-in-background the game stood still: $(cat "$WORK/run/session.txt")"
press Escape
expect_clean_end "Esc with --run-in-background"
echo "PASS"
