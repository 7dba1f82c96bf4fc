# SPDX-License-Identifier: GPL-3.0-or-later
# As an ordinary user, what the settings file's permissions forbid is never
# done: a file that cannot be read is told of once and left as it is, a
# read-only one as well; the player's changes still hold for the run.
source "$(dirname "$0")/window_lib.bash"
require_tools setpriv
start_x
# The user reaches the game, its run folder and the settings' folder.
chmod 755 "$WORK"
mkdir -p "$WORK/bin" "$WORK/run" "$XDG_CONFIG_HOME/korvalinx"
cp "$(realpath "$1")" "$WORK/bin/korvalinx"
SETTINGS="$XDG_CONFIG_HOME/korvalinx/settings.conf"
export GAME_AS_PLAYER=1
# to_player PATH...: the ordinary user owns them.
to_player() {
    [ "$(id -u)" = 0 ] && chown nobody:nogroup "$@"
    return 0
}
to_player "$XDG_CONFIG_HOME" "$XDG_CONFIG_HOME/korvalinx" "$WORK/run"

# await_messages COUNT WHAT: waits (briefly) for COUNT lines on standard error.
await_messages() {
    local i
    for i in $(seq 1 30); do
        [ "$(wc -l <"$WORK/game.err")" -ge "$1" ] && break
        sleep 0.1
    done
    [ "$(wc -l <"$WORK/game.err")" = "$1" ] || fail "after $2 the game said not $1 line(s): $(cat "$WORK/game.err")"
}

# expect_untouched MODE WHAT: the settings file holds what it held, with MODE.
expect_untouched() {
    cmp -s "$SETTINGS" "$WORK/before.conf" || fail "$2 changed the file: $(cat "$SETTINGS")"
    [ "$(stat -c %a "$SETTINGS")" = "$1" ] || fail "$2 changed the file's mode to $(stat -c %a "$SETTINGS")"
    [ -f "$SETTINGS" ] && [ ! -L "$SETTINGS" ] || fail "$2 made the file something else"
}

printf '# mine\nvolume = 40\nmute = yes\n' >"$SETTINGS"
cp "$SETTINGS" "$WORK/before.conf"
to_player "$SETTINGS"

# Unreadable: said once as the game starts; the run has the defaults, and
# what the player changes holds for it.
chmod 000 "$SETTINGS"
start_game "$WORK/bin/korvalinx"
wait_window "Korva Linx"
focus_window
await_messages 1 "the start with an unreadable file"
grep -q "settings.conf: cannot be read (Permission denied)" "$WORK/game.err" ||
    fail "the message does not say why: $(cat "$WORK/game.err")"
press F7
expect_title "Korva Linx — sound off" "F7 with an unreadable file"
press F8
expect_title "Korva Linx — volume 90 %" "F8 after F7"
press F9
expect_title "Korva Linx — volume 100 %" "F9 after F8"
await_messages 1 "three changes"
stop_game
expect_untouched 0 "a run with an unreadable file"

# Read-only: read, but not replaced; said once, at the first change.
chmod 444 "$SETTINGS"
start_game "$WORK/bin/korvalinx"
wait_window "Korva Linx"
focus_window
press F7
expect_title "Korva Linx — volume 40 %" "F7 with the file's mute"
await_messages 1 "F7 with a read-only file"
grep -q "may not be written" "$WORK/game.err" || fail "the message does not say why: $(cat "$WORK/game.err")"
press F8
expect_title "Korva Linx — volume 30 %" "F8 with a read-only file"
await_messages 1 "a second change"
stop_game
expect_untouched 444 "a run with a read-only file"
echo "PASS"
