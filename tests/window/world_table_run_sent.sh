# SPDX-License-Identifier: GPL-3.0-or-later
# A run of korvalinx-classic played in its real window with --record, as a
# player would: the intro, a run that ends at the first hit, the name typed
# at place 1 of a new list, the intro again and Esc. The recording is sent
# to a world table's server with korvalinx-submit, which replays it and
# takes the run under that name with the time the game saved; the page of
# the table shows it with its Watch link, and sending it again changes
# nothing.
source "$(dirname "$0")/window_lib.bash"
require_tools
build=$(dirname "$(realpath "$2")")
server=$build/server/korvalinx-server
submit=$build/submit/korvalinx-submit
[ -x "$server" ] && [ -x "$submit" ] || { echo "SKIP: this build has no korvalinx-server"; exit 77; }
command -v curl >/dev/null 2>&1 || { echo "SKIP: curl is not installed"; exit 77; }

mkdir -p "$WORK/rec"
recording=$WORK/rec/run.txt
tones=$WORK/rec/tones.log
level_beep='$2 == 500 && $3 == 6'
crash='$2 != 500 && $3 == 6'

# count_tones CONDITION: how many tones of the log so far meet it.
count_tones() {
    local written
    written=$(ls "$tones" "$tones".*.tmp 2>/dev/null | head -n 1)
    if [ -n "$written" ]; then awk "$1 { n++ } END { print n + 0 }" "$written" 2>/dev/null || echo 0; else echo 0; fi
}

start_x
start_game "$2" --record "$recording" --tone-log "$tones"
wait_window "Korva Linx( Classic)?"
point_pointer_at_centre
# Enter on the intro starts the run with its level beep (a press that came
# before the intro took keys is pressed again).
for i in $(seq 1 40); do
    press Return
    [ "$(count_tones "$level_beep")" -ge 1 ] && break
    [ "$i" -lt 40 ] || fail "no run started"
    sleep 0.25
done
# The pointer is held at the centre of the picture, where every falling
# circle may reach the ball (a pointer that missed the window, as on a
# loaded machine, would leave the ball at the field's edge, out of their
# way). The crash of the hit: 51 tones. The list's name entry takes what is
# typed from then on.
(
    for _ in $(seq 1 1000); do
        read -r W H < <(window_size) 2>/dev/null || exit 0
        xdotool mousemove --window "$WID" $((W / 2)) $((H / 2)) 2>/dev/null || exit 0
        sleep 0.1
    done
) &
sweeper=$!
await_tones "$tones" 51 90 "the crash of the run" "$crash"
kill "$sweeper" 2>/dev/null || true
wait "$sweeper" 2>/dev/null || true
type_text "Welt"
press Return
for i in $(seq 1 50); do
    LC_ALL=C grep -qF "$(printf 'Welt\r')" "$WORK/run/korva.bst" 2>/dev/null && break
    [ "$i" -lt 50 ] || fail "korva.bst holds no \"Welt\""
    sleep 0.1
done
# Any key leaves the list; Esc on the intro ends the program (an Esc that
# the list took as its key is pressed again).
press a
for i in $(seq 1 20); do
    press Escape
    wait_game_end 1
    [ -n "$GAME_STATUS" ] && break
done
[ "${GAME_STATUS:-}" = 0 ] || fail "the program did not end by Esc on the intro (status ${GAME_STATUS:-none})"
tail -n 1 "$recording" | grep -q '^end sha256 [0-9a-f]\{64\}$' || fail "the recording has no end line: $(tail -n 2 "$recording")"
seconds=$(sed -n 2p "$WORK/run/korva.bst" | tr -dc 0-9)
time=$(printf '%d:%02d' $((seconds / 60)) $((seconds % 60)))

# The server on a free port, its table in a scratch file.
"$server" --database "$WORK/world.db" --listen 127.0.0.1:0 --submissions-per-minute 0 >"$WORK/server.out" \
    2>"$WORK/server.err" &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null; cleanup' EXIT
for i in $(seq 1 100); do
    port=$(sed -n 's|.*127\.0\.0\.1:\([0-9]*\)/world$|\1|p' "$WORK/server.out")
    [ -n "$port" ] && break
    kill -0 "$server_pid" 2>/dev/null || fail "the server did not start: $(cat "$WORK/server.err")"
    sleep 0.1
done
[ -n "$port" ] || fail "the server does not say where it listens"

"$submit" --name Welt --seconds "$seconds" "http://127.0.0.1:$port/" "$recording" >"$WORK/sent.txt" 2>&1 ||
    fail "the run was not taken: $(cat "$WORK/sent.txt")"
grep -q "^Checked: Welt, $time ($seconds s), place 1 of the world table of korvalinx-classic$" "$WORK/sent.txt" ||
    fail "the answer: $(cat "$WORK/sent.txt")"
"$submit" "http://127.0.0.1:$port/" "$recording" >"$WORK/again.txt" 2>&1 || fail "sent again: $(cat "$WORK/again.txt")"
grep -q "sent before" "$WORK/again.txt" || fail "sent again: $(cat "$WORK/again.txt")"
curl -s "http://127.0.0.1:$port/world?game=korvalinx-classic" >"$WORK/world.html"
grep -q '<td class="name" lang="de">Welt</td>' "$WORK/world.html" || fail "the world page: $(cat "$WORK/world.html")"
grep -q 'korvalinx-classic.html?replay=%2Fapi%2Fv1%2Fruns%2F1%2Frecording">Watch' "$WORK/world.html" ||
    fail "no Watch link on the world page"
curl -s "http://127.0.0.1:$port/api/v1/runs/1/recording" | cmp -s - "$recording" ||
    fail "the stored recording is not the one sent"
[ "$(curl -s "http://127.0.0.1:$port/api/v1/table?game=korvalinx-classic" | grep -o '"id":' | wc -l)" = 1 ] ||
    fail "the table holds more than the one run"
echo "PASS"
