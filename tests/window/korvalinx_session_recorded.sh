# SPDX-License-Identifier: GPL-3.0-or-later
# A session of korvalinx played in its real window as a player would, with
# --record and --tone-log: menu moves, a run steered with both SHIFT keys
# (keyboard chosen with T), paused, the quit prompt declined and then
# answered with J; a run steered with the mouse (M) that ends when the energy
# is gone, with the name "Bär Jan" entered at place 7 of a prepared table;
# the window closed. The recording, played headless in an empty folder, must
# give the window's final shot, its korvalin.bst and its tone log, byte for
# byte; watched with --replay in another empty folder, it ends on the same
# picture. The same recording fed to korvalinx-classic is refused as another
# game's; its events alone are just a script to it: status 0, both tables
# left alone.
source "$(dirname "$0")/window_lib.bash"
require_tools
require_compare "${3:-}"

prepare_table() {
    mkdir -p "$1"
    printf '"Anna      ",900\r\n"J\224rg      ",300\r\n"Mia       ",120\r\n"Ole       ",95\r\n"\216lfe      ",90\r\n"Tim       ",85\r\n"Ute       ",0\r\n"Vera      ",0\r\n"Wim       ",0\r\n"Xaver     ",0\r\n' \
        >"$1/korvalin.bst"
}
prepare_table "$WORK/run"
cp "$WORK/run/korvalin.bst" "$WORK/table.bst"
mkdir -p "$WORK/rec"
recording=$WORK/rec/session.txt
tones=$WORK/rec/window-tones.log
# Play-screen tone: 3000 Hz for 6 units; a hit: 3000 Hz for 10 units; the
# end of a run: 128 crackle tones of 1 unit.
play_screen='$2 == 3000 && $3 == 6'
crackle='$3 == 1'

start_x
start_game "$1" --record "$recording" --tone-log "$tones"
wait_window "Korva Linx"
read -r W H < <(window_size)
picture_rect "$W" "$H"

await_menu
press Down Down
expect_entry 2 "Down Down"
press Up Up
expect_entry 0 "Up Up"

# The first run: T chooses the keyboard; the left SHIFT, then the right one
# for longer, keep the ball off the first square's path (it ends at the
# right wall). Then a pause ended by the blank key, the quit prompt declined
# with N, and the prompt again, answered with J.
press Return
await_tones "$tones" 1 10 "play screen of the first run" "$play_screen"
press t
sleep 1.3
hold_key 50 0.3
hold_key 62 0.9
press p
sleep 0.5
press space
sleep 0.3
press Escape
sleep 0.5
press n
sleep 0.3
press Escape
sleep 0.3
press j
expect_entry 0 "J at the quit prompt"

# The second run: M chooses the mouse; the pointer, put in the middle
# before, goes left, right and back to the middle, where the ball comes to
# rest under the squares.
point_pointer_at_centre
press Return
await_tones "$tones" 2 10 "play screen of the second run" "$play_screen"
press m
sleep 1.2
for by in -0.3 0.6 -0.2 -0.1; do
    nudge_pointer "$by"
    sleep 0.25
done
await_tones "$tones" 128 90 "end of the second run" "$crackle"
# After the crackle the game waits 2 s, then name entry discards what was
# typed so far and shows the table with the new place.
await_place_highlighted 7
type_text "Bär Jan"
press Return
expect_entry 0 "the name and Enter"
LC_ALL=C grep -qF "$(printf '"B\204r Jan   ",')" "$WORK/run/korvalin.bst" ||
    fail "korvalin.bst holds no \"Bär Jan\": $(od -c "$WORK/run/korvalin.bst" | head -8)"

# Closing the window: the recording ends with the final shot and close.
kill -TERM "$GAME_PID"
expect_clean_end "closing the window"

expect_recorded "$recording" ' key Down$' ' key Up$' ' key Enter$' ' key t$' ' hold lshift$' \
    ' release lshift$' ' hold rshift$' ' release rshift$' ' key p$' ' key Space$' ' key Esc$' ' key n$' \
    ' key j$' ' key m$' ' key B$' ' key ä$' ' key Space$' ' key J$' ' shot session\.png$' ' close$'
expect_recording_ends "$recording" ' shot session\.png$' ' close$'

expect_replayed_alike "$1" "$recording" "$tones" "$WORK/run" "$WORK/headless" korvalin.bst
expect_watched_alike "$1" "$recording" "Korva Linx"

# The other game: korva.bst's last place holds more than a classic run can
# last (4:30), so no run of this script can enter the list.
mkdir -p "$WORK/other"
cp "$WORK/table.bst" "$WORK/other/korvalin.bst"
for i in 1 2 3 4 5 6 7 8 9 10; do printf 'Eva\r\n 999 \r\n'; done >"$WORK/other/korva.bst"
expect_other_game_untouched "$2" "$recording" "$WORK/other"
echo "PASS"
