# SPDX-License-Identifier: GPL-3.0-or-later
# korvalinx opens the sound device (SDL's disk driver writes what it plays to
# a file) and keeps it silent while no tone is queued; --no-sound opens no
# device at all, and without one the program says so in one line.
source "$(dirname "$0")/window_lib.bash"
require_tools
start_x
export SDL_DISKAUDIOFILE="$WORK/sound.raw"
export SDL_DISKAUDIODELAY=10
GAME_AUDIO=disk
start_game "$1"
wait_window "Korva Linx"
await_menu
press Escape
expect_clean_end "Esc"
[ -s "$SDL_DISKAUDIOFILE" ] || fail "no sound was played to the device"
loud=$(od -An -v -tu1 -w1 "$SDL_DISKAUDIOFILE" | awk '$1 != 0 { n++ } END { print n + 0 }')
[ "$loud" = 0 ] || fail "the menu, which queues no tone, made $loud non-zero sound bytes"

rm -f "$SDL_DISKAUDIOFILE"
start_game "$1" --no-sound
wait_window "Korva Linx"
focus_window
await_menu
press Escape
expect_clean_end "Esc with --no-sound"
[ ! -e "$SDL_DISKAUDIOFILE" ] || fail "--no-sound opened the sound device"
[ ! -s "$WORK/game.err" ] || fail "--no-sound gave messages: $(cat "$WORK/game.err")"

# ALSA where it finds no sound card (as in a container): one line that says
# there is no sound device, not the sound library's own lines. Where ALSA
# does find one, the program says nothing.
# Trying the sound devices can take ALSA several seconds on a loaded machine,
# and the window shows before it is done; where it gives up at once, the
# menu's start-up wait is still running when the window shows.
GAME_AUDIO=alsa start_game "$1"
wait_window "Korva Linx"
focus_window
await_menu
press Escape
expect_clean_end "Esc with ALSA"
if [ -s "$WORK/game.err" ]; then
    [ "$(wc -l <"$WORK/game.err")" = 1 ] || fail "without a sound device: not one line: $(cat "$WORK/game.err")"
    grep -q "no sound device" "$WORK/game.err" || fail "the line does not say there is no sound device: $(cat "$WORK/game.err")"
fi
echo "PASS"
