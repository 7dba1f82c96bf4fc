# SPDX-License-Identifier: GPL-3.0-or-later
# A change in the window rewrites only its own line of the settings file and
# keeps everything else the player wrote; links are followed, whatever is no
# file is left alone (and a fifo never waited on), two games at once keep
# each other's changes, and a long path gives a short message and no folder.
source "$(dirname "$0")/window_lib.bash"
require_tools
start_x
FOLDER="$XDG_CONFIG_HOME/korvalinx"
SETTINGS="$FOLDER/settings.conf"
mkdir -p "$FOLDER" "$XDG_CONFIG_HOME/dotfiles"

# expect_file FILE CONTENT WHAT: waits (briefly) until FILE holds CONTENT.
expect_file() {
    local i
    for i in $(seq 1 30); do
        [ "$(cat "$1" 2>/dev/null)" = "$2" ] && return 0
        sleep 0.1
    done
    fail "after $3 $1 holds:
$(cat "$1" 2>&1)"
}
# expect_messages COUNT PATTERN WHAT: standard error has COUNT lines, one of
# them matching PATTERN (waited for briefly).
expect_messages() {
    local i
    for i in $(seq 1 30); do
        grep -q -- "$2" "$WORK/game.err" && break
        sleep 0.1
    done
    [ "$(wc -l <"$WORK/game.err")" = "$1" ] && grep -q -- "$2" "$WORK/game.err" ||
        fail "after $3 the game said, not $1 line(s) with '$2': $(cat "$WORK/game.err")"
}
# open_korvalinx: starts korvalinx and gives its window the focus.
open_korvalinx() {
    start_game "$1"
    wait_window "Korva Linx"
    focus_window
}

# The player's own file: a byte order mark, a comment, a blank line, a key of
# a newer version and a line not understood all stay; F7 changes its line
# alone, and the mode stays.
printf '\xEF\xBB\xBF# my own comment\n\nvolume = 40\nfuture-option = 7\nthis is no setting\nmute = no\n' >"$SETTINGS"
chmod 600 "$SETTINGS"
open_korvalinx "$1"
expect_messages 1 "line 4 ('future-option = 7') is not understood, nor are 1 more" "the start with the player's file"
press F7
expect_title "Korva Linx — sound off" "F7"
expect_file "$SETTINGS" "$(printf '\xEF\xBB\xBF# my own comment\n\nvolume = 40\nfuture-option = 7\nthis is no setting\nmute = yes')" "F7"
[ "$(stat -c %a "$SETTINGS")" = 600 ] || fail "the file's mode became $(stat -c %a "$SETTINGS")"
stop_game

# A link into a dotfiles folder: its target is replaced and it stays a link;
# a temporary file that a killed game left beside the target goes.
mv "$SETTINGS" "$XDG_CONFIG_HOME/dotfiles/settings.conf"
ln -s ../dotfiles/settings.conf "$SETTINGS"
true &
dead=$!
wait "$dead"
stale="$XDG_CONFIG_HOME/dotfiles/settings.conf.$dead.0123abcd.tmp"
echo half >"$stale"
open_korvalinx "$1"
press F9
expect_title "Korva Linx — volume 50 %" "F9"
expect_file "$XDG_CONFIG_HOME/dotfiles/settings.conf" "$(printf '\xEF\xBB\xBF# my own comment\n\nvolume = 50\nfuture-option = 7\nthis is no setting\nmute = no')" "F9 through a link"
[ -L "$SETTINGS" ] || fail "the link became a file"
[ ! -e "$stale" ] || fail "the temporary file of a killed game is still there"
stop_game

# Two games at once: each writes its own change into what the file holds now.
open_korvalinx "$1"
first_pid=$GAME_PID
first_wid=$WID
start_game "$2"
wait_window "Korva Linx Classic"
focus_window
WID=$first_wid
focus_window
press F8
expect_title "Korva Linx — volume 40 %" "F8 in korvalinx"
expect_file "$XDG_CONFIG_HOME/dotfiles/settings.conf" "$(printf '\xEF\xBB\xBF# my own comment\n\nvolume = 40\nfuture-option = 7\nthis is no setting\nmute = no')" "F8 in korvalinx"
WID=$(xdotool search --name "^Korva Linx Classic\$" | head -n 1)
focus_window
press F7
expect_title "Korva Linx Classic — sound off" "F7 in the classic game"
expect_file "$XDG_CONFIG_HOME/dotfiles/settings.conf" "$(printf '\xEF\xBB\xBF# my own comment\n\nvolume = 40\nfuture-option = 7\nthis is no setting\nmute = yes')" "F7 in the classic game after F8 in korvalinx"
stop_game
GAME_PID=$first_pid
stop_game

# A fifo: said in one line, never opened for a blocking read, left alone,
# with a window and without one.
rm "$SETTINGS"
mkfifo "$SETTINGS"
open_korvalinx "$1"
expect_messages 1 "settings.conf: is a fifo, not a settings file" "the start with a fifo"
press F7
expect_title "Korva Linx — sound off" "F7 with a fifo, the defaults"
expect_messages 1 "is a fifo" "F7 with a fifo"
[ -p "$SETTINGS" ] || fail "the fifo was replaced"
stop_game
status=0
output=$(DISPLAY= timeout 20 "$1" 2>&1 </dev/null) || status=$?
[ "$status" != 124 ] || fail "without a display a fifo holds the game"
case "$output" in *"is a fifo"*"cannot open a window"*) ;; *) fail "without a display the game said: $output" ;; esac

# A link that leads to nothing: said at the first change, and left as it is.
rm "$SETTINGS"
ln -s ../dotfiles/gone.conf "$SETTINGS"
open_korvalinx "$1"
press F7
expect_title "Korva Linx — sound off" "F7 with a dangling link"
expect_messages 1 "leads to no file" "F7 with a dangling link"
press F9
expect_title "Korva Linx — volume 100 %" "F9 with a dangling link"
expect_messages 1 "leads to no file" "F9 with a dangling link"
stop_game
[ -L "$SETTINGS" ] && [ ! -e "$XDG_CONFIG_HOME/dotfiles/gone.conf" ] || fail "the dangling link was not left alone"

# A path longer than any may be: one short line, and no folder of it made.
long="$WORK/long"
for i in $(seq 1 25); do long="$long/$(printf 'd%.0s' $(seq 1 200))"; done
XDG_CONFIG_HOME=$long open_korvalinx "$1"
press F7
expect_title "Korva Linx — sound off" "F7 with a long path"
expect_messages 1 "File name too long" "a long path"
[ "$(wc -c <"$WORK/game.err")" -lt 400 ] || fail "the message is $(wc -c <"$WORK/game.err") characters long"
stop_game
[ ! -e "$WORK/long" ] || fail "folders of a path too long were made"
echo "PASS"
