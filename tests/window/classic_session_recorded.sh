# SPDX-License-Identifier: GPL-3.0-or-later
# A session of korvalinx-classic played in its real window as a player
# would, with --record and --tone-log: the intro, a run steered with the
# mouse and paused with the blank key, its end at the first hit, the top-ten
# list with "Bär Jan" entered at place 6 of a prepared korva.bst, the intro
# again, and Esc, which ends the program by itself. The recording, played
# headless in an empty folder, must give the window's final shot, its
# korva.bst and its tone log, byte for byte; watched with --replay in another
# empty folder, it ends on the same picture. The same recording fed to
# korvalinx is refused as another game's; its events alone are just a script
# to it: status 0, both tables left alone.
source "$(dirname "$0")/window_lib.bash"
require_tools
require_compare "${3:-}"

prepare_list() {
    mkdir -p "$1"
    printf 'Anna\r\n 900 \r\nJ\224rg\r\n 300 \r\nMia\r\n 250 \r\nOle\r\n 200 \r\n\216lfe\r\n 180 \r\nUte\r\n 0 \r\nVera\r\n 0 \r\nWim\r\n 0 \r\nXaver\r\n 0 \r\nYvo\r\n 0 \r\n' \
        >"$1/korva.bst"
}
prepare_list "$WORK/run"
cp "$WORK/run/korva.bst" "$WORK/list.bst"
mkdir -p "$WORK/rec"
recording=$WORK/rec/session.txt
tones=$WORK/rec/window-tones.log
# The level beep starts a run (500 Hz, 6 units); a hit sounds 51 crash tones
# of 6 units.
level_beep='$2 == 500 && $3 == 6'
crash='$2 != 500 && $3 == 6'

# await_screen WHAT TEST COUNT...: waits until the picture has COUNT or more
# (TEST ge) or fewer (TEST lt) lit (or, with LEVEL, bright) pixels.
await_screen() {
    local what=$1 test=$2 count=$3 level=${4:-1} got i
    for i in $(seq 1 100); do
        capture "$WORK/now.xwd"
        got=$(bright_pixels "$WORK/now.xwd" "$PX" "$PY" "$PW" "$PH" "$level" any)
        if [ "$test" = ge ] && [ "$got" -ge "$count" ]; then return 0; fi
        if [ "$test" = lt ] && [ "$got" -lt "$count" ]; then return 0; fi
        sleep 0.1
    done
    fail "the window does not show $what ($got pixels at level $level or above)"
}

start_x
start_game "$2" --record "$recording" --tone-log "$tones"
# Its title, with or without the game's own name after it.
wait_window "Korva Linx( Classic)?"
read -r W H < <(window_size)
picture_rect "$W" "$H"
point_pointer_at_centre
# The white outside the list's ellipse covers a good part of the picture;
# nothing of the intro is that bright.
much_white=$((PW * PH / 8))

await_screen "the intro" ge $((PW * PH / 50))
press Return
await_tones "$tones" 1 10 "the level beep of the run" "$level_beep"
sleep 1.2
for by in -0.2 0.4 -0.2; do
    nudge_pointer "$by"
    sleep 0.25
done
press space
sleep 0.5
press a
await_tones "$tones" 51 90 "the crash of the run" "$crash"
await_screen "the top-ten list" ge "$much_white" 240
type_text "Bär Jan"
press Return
for i in $(seq 1 50); do
    LC_ALL=C grep -qF "$(printf 'B\204r Jan\r')" "$WORK/run/korva.bst" && break
    [ "$i" -lt 50 ] || fail "korva.bst holds no \"Bär Jan\": $(od -c "$WORK/run/korva.bst" | head -8)"
    sleep 0.1
done
# The final list waits for a key, and then the intro for Esc.
press a
await_screen "the intro after the list" lt "$much_white" 240
sleep 0.3
press Escape
expect_clean_end "Esc on the intro"

expect_recorded "$recording" ' key Enter$' ' key Space$' ' key a$' ' key B$' ' key ä$' ' key J$' \
    ' key Esc$' ' shot session\.png$'
expect_recording_ends "$recording" ' shot session\.png$'
! grep -q ' close$' "$recording" || fail "a program that ended by itself is recorded as closed"

expect_replayed_alike "$2" "$recording" "$tones" "$WORK/run" "$WORK/headless" korva.bst
expect_watched_alike "$2" "$recording" "Korva Linx Classic"

# The other game: no korvalinx run of this script's length beats 9999 s.
mkdir -p "$WORK/other"
cp "$WORK/list.bst" "$WORK/other/korva.bst"
for i in 1 2 3 4 5 6 7 8 9 10; do printf '"Eva       ",9999\r\n'; done >"$WORK/other/korvalin.bst"
expect_other_game_untouched "$1" "$recording" "$WORK/other"
echo "PASS"
