# SPDX-License-Identifier: GPL-3.0-or-later
# A recording watched with --replay in the window, in a folder that holds
# the player's own table and title picture: the window is called "Korva Linx
# — replay"; Space pauses (the picture stands still, the title says so) and
# goes on; Tab or Right held plays four times as fast; the player's keys,
# SHIFT and pointer never reach the game; the window's own keys (F7) still
# work; at the end the picture is the recording's own last picture and
# stays until Esc, which ends the program with status 0. Neither the
# player's files nor the settings file are read or written. A changed
# recording is told in one line and watched; --strict refuses it (status 2)
# before a window opens. Esc ends a replay at any time.
source "$(dirname "$0")/window_lib.bash"
require_tools sha256sum
require_compare "${3:-}"

# with_end FILE: the recording FILE gets its end line.
with_end() {
    printf 'end sha256 %s\n' "$(sha256sum <"$1" | cut -d' ' -f1)" >>"$1"
}

# The recording: the menu for 20 s, walked down and up and into the table,
# whose first place is Rita's; it ends on the table, the window closed.
mkdir -p "$WORK/rec"
recording=$WORK/rec/watched.txt
table=$(printf '"Rita      ",777\r\n' | base64 -w0)
{
    printf '# A session of korvalinx, made up for the test.\n'
    printf 'program korvalinx %s\nstart 10:00:00\nmouse yes\njoystick yes\n' "$("$1" --version | cut -d' ' -f2)"
    printf 'file korvalin.bst base64 %s\nfile korvalin.ttl none\n' "$table"
    for t in 2 4 6 8 10 12; do printf 'at %s key Down\nat %s.5 key Up\n' "$t" "$t"; done
    printf 'at 14 key Down\nat 14.5 key Down\nat 15 key Enter\nat 20 shot session.png\nat 20 close\n'
} >"$recording"
with_end "$recording"

# The last picture, as a headless run in an empty folder draws it.
mkdir -p "$WORK/headless"
play_recording "$WORK/headless" "$1" "$recording"
[ "$PLAYED_STATUS" = 0 ] && [ -z "$PLAYED_OUTPUT" ] || fail "the headless run: status $PLAYED_STATUS: $PLAYED_OUTPUT"

# The player's own files, which the replay must neither read nor write.
mkdir -p "$WORK/run"
printf '"Spieler   ",5\r\n' >"$WORK/run/korvalin.bst"
printf '\375\0\240\033\011\005\0\017\017\017\017\017' >"$WORK/run/korvalin.ttl"
cp "$WORK/run/korvalin.bst" "$WORK/player.bst"
cp "$WORK/run/korvalin.ttl" "$WORK/player.ttl"

start_x
start_game "$1" --replay "$recording"
wait_window_of korvalinx
expect_title "Korva Linx — replay" "the start of the replay"
read -r W H < <(window_size)
picture_rect "$W" "$H"
[ -z "$(cat "$WORK/game.err")" ] || fail "a whole recording was told of: $(cat "$WORK/game.err")"

# await_change WHAT: the picture differs from the last capture ($WORK/a.xwd)
# within a few seconds (the stars of the menu move at every step).
await_change() {
    local i
    for i in $(seq 1 50); do
        capture "$WORK/b.xwd"
        cmp -s "$WORK/a.xwd" "$WORK/b.xwd" || return 0
        sleep 0.1
    done
    fail "the picture stands still $1"
}
capture "$WORK/a.xwd"
await_change "while the replay plays"

# Space pauses: the title says so, and the picture stands still.
press space
expect_title "Korva Linx — replay, paused (Space goes on)" "Space"
capture "$WORK/a.xwd"
sleep 1
capture "$WORK/b.xwd"
cmp -s "$WORK/a.xwd" "$WORK/b.xwd" || fail "the picture moved while the replay was paused"
press space
expect_title "Korva Linx — replay" "Space again"
capture "$WORK/a.xwd"
await_change "after the pause"

# The player's keys, SHIFT and pointer: none reaches the game (else the
# last picture would not be the recording's). Down and Enter would move the
# menu; q and x would end the program; t and m change the steering.
press Down Down Return t m q x
hold_key 50 0.2
xdotool mousemove_relative -- 40 0 || fail "cannot move the pointer"

# The window's own keys still work: F7 turns the sound off for a moment's
# notice in the title, which then says the replay again.
press F7
expect_title "Korva Linx — sound off" "F7"
await_title "Korva Linx — replay" 10 "the sound notice"

# Tab and Right held play fast; let go, at play speed again.
xdotool keydown --window "$WID" Right || fail "cannot press Right"
expect_title "Korva Linx — replay, 4 times as fast" "Right held"
xdotool keyup --window "$WID" Right || fail "cannot release Right"
expect_title "Korva Linx — replay" "Right let go"
xdotool keydown --window "$WID" Tab || fail "cannot press Tab"
expect_title "Korva Linx — replay, 4 times as fast" "Tab held"
# Fast to the end, where the last picture stays.
await_title "Korva Linx — replay ended (Esc closes it)" 30 "the end of the replay"
xdotool keyup --window "$WID" Tab || fail "cannot release Tab"
await_match 5 "the recording's last picture" session.png
sleep 0.5
await_match 5 "the recording's last picture, still" session.png
press Escape
expect_clean_end "Esc at the end of the replay"
cmp -s "$WORK/run/korvalin.bst" "$WORK/player.bst" || fail "the replay changed the player's table"
cmp -s "$WORK/run/korvalin.ttl" "$WORK/player.ttl" || fail "the replay changed the player's title picture"
expect_only_files "$WORK/run" korvalin.bst korvalin.ttl
[ ! -e "$XDG_CONFIG_HOME/korvalinx/settings.conf" ] || fail "the replay wrote the settings file"
echo "the watch keys: pause, fast, the window's keys; the player's keys and files left out"

# A changed recording: one line, and it plays; Esc in the middle ends it.
sed 's/^at 2 key Down$/at 2 key Up/' "$recording" >"$WORK/rec/changed.txt"
start_game "$1" --replay "$WORK/rec/changed.txt"
wait_window_of korvalinx
expect_title "Korva Linx — replay" "the start of the changed replay"
press Escape
expect_clean_end "Esc in the middle of a replay"
[ "$(cat "$WORK/game.err")" = "korvalinx: $WORK/rec/changed.txt does not match the digest of its end line, so it was changed or damaged: it plays as it is" ] ||
    fail "the changed recording was not told as such: $(cat "$WORK/game.err")"

# With --strict it is refused before a window opens.
start_game "$1" --strict --replay "$WORK/rec/changed.txt"
wait_game_end 10
[ "$GAME_STATUS" = 2 ] || fail "--strict --replay of a changed recording: status $GAME_STATUS"
[ "$(cat "$WORK/game.err")" = "korvalinx: $WORK/rec/changed.txt does not match the digest of its end line, so it was changed or damaged; --strict refuses it" ] ||
    fail "--strict did not say why: $(cat "$WORK/game.err")"

# A recording of the other game is no recording for this one.
start_game "$2" --replay "$recording"
wait_game_end 10
[ "$GAME_STATUS" = 2 ] || fail "korvalinx-classic --replay of korvalinx's recording: status $GAME_STATUS"
grep -q "line 2: the recording is of korvalinx, not of korvalinx-classic" "$WORK/game.err" ||
    fail "the other game did not say why: $(cat "$WORK/game.err")"
echo "PASS"
