# SPDX-License-Identifier: GPL-3.0-or-later
# The sound of a run through the real window and the real sound device
# (SDL's disk driver writes what it plays to a file): Enter starts a run,
# whose level display sounds 37 Hz then 3000 Hz; the square falls onto the
# resting ball and every frame of contact sounds a hit. The samples are
# checked against the tones a headless run of the same steps requests:
# frequencies, lengths to the sample, no gap, no click. The crackle after
# the last hit has random pitches (seeded by the time of day), so only its
# joint to the hits is checked.
source "$(dirname "$0")/window_lib.bash"
require_tools
ANALYSE=${4:-}
[ -x "$ANALYSE" ] || { echo "SKIP: no tone analyser given"; exit 77; }
start_x

# The tones the run requests, from a headless run of the same keys.
printf 'tones tones.txt\nat 0.5 key Enter\nat 6 key Esc\nat 7 key Esc\nat 8 shot end.png\n' >"$WORK/steps.txt"
run_headless "$1" "$WORK/steps.txt"
# Up to the last hit: the level pair and the hits.
last_hit=$(awk '$2 == 3000 && $3 == 10 { n = NR } END { print n + 0 }' "$WORK/headless/tones.txt")
[ "$last_hit" -ge 3 ] || fail "the headless run sounded no hits"
head -n "$last_hit" "$WORK/headless/tones.txt" >"$WORK/expected.txt"

export SDL_DISKAUDIOFILE="$WORK/sound.raw"
# A buffer of 256 samples (5.3 ms) every 8 ms: the device plays slower
# than real time, so the hits of successive frames always find the one
# before still queued, however busy the machine is.
export SDL_DISKAUDIODELAY=8
GAME_AUDIO=disk
start_game "$1"
wait_window "Korva Linx"
await_menu
press Return
# Set-up, the fall onto the ball, the end of the run (too short for the
# default table: no name entry), and the slow device catching up.
sleep 8
await_menu
press Escape
expect_clean_end "the run"
[ -s "$SDL_DISKAUDIOFILE" ] || fail "no sound was played to the device"
"$ANALYSE" "$SDL_DISKAUDIOFILE" "$WORK/expected.txt" --open-end || fail "the sound does not match the tones"
echo "PASS"
