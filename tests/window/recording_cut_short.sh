# SPDX-License-Identifier: GPL-3.0-or-later
# A recording of korvalinx cut short by kill -9 keeps every event up to the
# kill, each line whole, and has no end line: the menu moved to
# "Bestenliste zeigen", the table shown and left with ä, SHIFT held in the
# menu, one more Down. Played headless, it says in one line that it was cut
# short and runs with status 0 (with --strict it is refused, status 2), and
# a shot taken after its last event shows what the window showed when it
# was killed. The same recording
# damaged (cut inside a line or inside a character, garbage put in, a time
# that goes back) is refused before the game starts, with status 2 and a
# message naming the damaged line; nothing is written.
# The rectangles of the cell helpers are split into their four numbers.
# shellcheck disable=SC2046,SC2207
source "$(dirname "$0")/window_lib.bash"
require_tools
require_compare "${3:-}"

prepare_table() {
    mkdir -p "$1"
    printf '"Anna      ",900\r\n"J\224rg      ",300\r\n"Mia       ",120\r\n"Ole       ",61\r\n"\216lfe      ",30\r\n"Tim       ",10\r\n"Ute       ",9\r\n"Vera      ",5\r\n"Wim       ",1\r\n"Xaver     ",0\r\n' \
        >"$1/korvalin.bst"
}
prepare_table "$WORK/run"
cp "$WORK/run/korvalin.bst" "$WORK/table.bst"
mkdir -p "$WORK/rec"
recording=$WORK/rec/cut.txt

start_x
start_game "$1" --record "$recording"
wait_window "Korva Linx"
read -r W H < <(window_size)
picture_rect "$W" "$H"
point_pointer_at_centre

await_menu
press Down Down
expect_entry 2 "Down Down"
press Return
for i in $(seq 1 50); do
    capture "$WORK/shot.xwd"
    [ "$(highlighted_entry "$WORK/shot.xwd")" = 2 ] || break
    [ "$i" -lt 50 ] || fail "Enter on Bestenliste zeigen leaves the menu in place"
    sleep 0.1
done
sleep 0.3
type_text "ä"
expect_entry 2 "ä on the high-score screen"
hold_key 62 0.3
press Down
expect_entry 3 "SHIFT and Down"
sleep 0.3
capture "$WORK/now.xwd"
kill -9 "$GAME_PID"
wait_game_end 5
[ "$GAME_STATUS" = 137 ] || fail "the killed game ended with status $GAME_STATUS"

[ -s "$recording" ] || fail "no recording"
[ -z "$(tail -c 1 "$recording")" ] || fail "the recording ends inside a line"
for line in ' key Down$' ' key Enter$' ' key ä$' ' hold rshift$' ' release rshift$'; do
    grep -q "$line" "$recording" || fail "the recording has no line ending in '$line':
$(cat "$recording")"
done
! grep -qE ' (shot|close)|^end ' "$recording" || fail "a killed session recorded an end"
tail -n 1 "$recording" | grep -q ' key Down$' || fail "the last event is not the last Down: $(tail -n 1 "$recording")"
echo "recording: $(grep -c '^at ' "$recording") events, the last: $(tail -n 1 "$recording")"

# Played as it is, in an empty folder: one line says it was cut short,
# status 0, nothing written but the table it carries; refused with --strict.
mkdir -p "$WORK/headless"
play_recording "$WORK/headless" "$1" "$recording"
[ "$PLAYED_STATUS" = 0 ] || fail "the cut recording ended with status $PLAYED_STATUS: $PLAYED_OUTPUT"
case $PLAYED_OUTPUT in
"korvalinx: $recording has no end line, so it was cut short: it plays up to its last line"*) ;;
*) fail "the cut recording was not told as such: $PLAYED_OUTPUT" ;;
esac
[ "$(printf '%s\n' "$PLAYED_OUTPUT" | wc -l)" = 1 ] || fail "the cut recording was told of in more than a line: $PLAYED_OUTPUT"
expect_only_files "$WORK/headless" korvalin.bst
cmp -s "$WORK/headless/korvalin.bst" "$WORK/table.bst" || fail "the cut recording carries another table"
mkdir -p "$WORK/strict"
PLAYED_OUTPUT=$(cd "$WORK/strict" && "$(realpath "$1")" --strict --headless "$recording" 2>&1) && PLAYED_STATUS=0 || PLAYED_STATUS=$?
[ "$PLAYED_STATUS" = 2 ] || fail "--strict played the cut recording: status $PLAYED_STATUS: $PLAYED_OUTPUT"
case $PLAYED_OUTPUT in
"korvalinx: $recording has no end line, so it was cut short; --strict refuses it"*) ;;
*) fail "--strict did not say why: $PLAYED_OUTPUT" ;;
esac
[ -z "$(ls -A "$WORK/strict")" ] || fail "--strict wrote into the folder: $(ls -A "$WORK/strict")"
# And with a shot half a second after its last event: the window's last
# picture, stars apart.
last=$(tail -n 1 "$recording" | awk '{ print $2 }')
{ cat "$recording"; awk -v t="$last" 'BEGIN { printf "at %.6f shot last.png\n", t + 0.5 }'; } >"$WORK/shot.txt"
play_recording "$WORK/headless" "$1" "$WORK/shot.txt"
[ "$PLAYED_STATUS" = 0 ] || fail "the cut recording with a shot ended with status $PLAYED_STATUS: $PLAYED_OUTPUT"
"$COMPARE" --star 15 "$WORK/now.xwd" "$WORK/headless/last.png" >&2 ||
    fail "the replay's last picture is not the one the window showed when it was killed"
cmp -s "$WORK/headless/korvalin.bst" "$WORK/table.bst" || fail "the replay changed korvalin.bst"
echo "the cut recording replays to the window's last picture"

# Damaged copies. L is the number of the last line, F that of the first
# event, U that of the line with ä.
L=$(wc -l <"$recording")
F=$(grep -n -m 1 '^at ' "$recording" | cut -d: -f1)
U=$(grep -n -m 1 ' key ä$' "$recording" | cut -d: -f1)
last_time="at $last"
mkdir -p "$WORK/damaged"
damage() {
    head -n $((L - 1)) "$recording"
    case $1 in
    cut_after_time) printf '%s' "$last_time" ;;
    cut_in_action) printf '%s ke' "$last_time" ;;
    esac
}
damage cut_after_time >"$WORK/damaged/cut_after_time.txt"
damage cut_in_action >"$WORK/damaged/cut_in_action.txt"
# Cut after the first byte of ä's two.
{ head -n $((U - 1)) "$recording"; sed -n "${U}p" "$recording" | head -c -2; } >"$WORK/damaged/cut_in_character.txt"
{ head -n 7 "$recording"; printf '\x9b\xff\xfe\x12 noise\n'; tail -n +8 "$recording"; } >"$WORK/damaged/garbage_bytes.txt"
{ head -n 7 "$recording"; printf 'K0rv4 %%$& noise\n'; tail -n +8 "$recording"; } >"$WORK/damaged/garbage_text.txt"
# The last event again before the first: the first comes after a later time.
{ head -n $((F - 1)) "$recording"; tail -n 1 "$recording"; tail -n +"$F" "$recording"; } >"$WORK/damaged/time_goes_back.txt"

for case in "cut_after_time $L" "cut_in_action $L" "cut_in_character $U" "garbage_bytes 8" \
    "garbage_text 8" "time_goes_back $((F + 1))"; do
    read -r name line <<<"$case"
    rm -rf "$WORK/damaged-run"
    mkdir -p "$WORK/damaged-run"
    cp "$WORK/table.bst" "$WORK/damaged-run/korvalin.bst"
    play_recording "$WORK/damaged-run" "$1" "$WORK/damaged/$name.txt"
    [ "$PLAYED_STATUS" = 2 ] || fail "$name: status $PLAYED_STATUS, not 2: $PLAYED_OUTPUT"
    case $PLAYED_OUTPUT in
    *"$name.txt: line $line: "*) ;;
    *) fail "$name: the message does not name line $line: $PLAYED_OUTPUT" ;;
    esac
    [ "$(printf '%s\n' "$PLAYED_OUTPUT" | wc -l)" = 1 ] || fail "$name: more than one line said: $PLAYED_OUTPUT"
    cmp -s "$WORK/damaged-run/korvalin.bst" "$WORK/table.bst" || fail "$name: korvalin.bst changed"
    expect_only_files "$WORK/damaged-run" korvalin.bst
    echo "$name: status 2, $PLAYED_OUTPUT"
done
echo "PASS"
