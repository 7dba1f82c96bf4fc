# SPDX-License-Identifier: GPL-3.0-or-later
# The installer while a game runs, under Wine: an upgrade must never leave
# a mixed install (every file new but the running program). Silently (/S,
# as package managers run it) it ends with status 2 and has changed
# nothing, whether the game is this version's (it holds the games' mutex)
# or an earlier one's (its program cannot be opened for writing; Wine's
# Notepad stands in for it). Interactively it asks the player to close the
# game: Retry asks again while the game runs, Cancel ends with status 2
# and no change, and Retry once the game is closed goes on to the
# installer's pages. The uninstaller asks the same. With no game running,
# an upgrade over an earlier version's install replaces every file, takes
# away what only the earlier one had, and the list of apps shows this
# version.
#
#   installer_running_game_test.sh WINDOWS_BUILD
# shellcheck disable=SC2046,SC2207
source "$(dirname "$0")/../window/window_lib.bash"
require_tools
BUILD=$1
source "$(dirname "$0")/installer_lib.bash"

start_x
install
before=$(state)

# expect_refused WHAT COMMAND...: COMMAND (an installer or uninstaller run
# silently) ends with status 2 and leaves the install as it was.
expect_refused() {
    local what=$1 status=0
    shift
    wine "$@" || status=$?
    [ "$status" = 2 ] || fail "$what ended with status $status, not 2"
    [ "$(state)" = "$before" ] || fail "$what changed the install:
$(diff <(echo "$before") <(state))"
    echo "$what: status 2, nothing changed"
}

start_installed "$programs/korvalinx.exe"
expect_refused "a silent upgrade while the game runs" "$setup" /S
# _?= runs the uninstaller itself, not a copy that it starts and leaves;
# it takes the rest of the command line, unquoted, which Wine makes of the
# words one by one.
read -r -a in_place <<<"_?=$windows_programs"
expect_refused "a silent uninstall while the game runs" "$programs/uninstall.exe" /S "${in_place[@]}"

# The installer's question, a small window of its own before any page.
# setup_window [ID]: waits for a window named like the installer other
# than ID, and sets BOX to it and BOX_SIZE to its size.
setup_window() {
    local i
    BOX=
    for i in $(seq 1 300); do
        BOX=$(xdotool search --name '^Korva Linx Setup' 2>/dev/null | grep -vx "${1:-none}" | head -n 1)
        [ -n "$BOX" ] && break
        kill -0 "$SETUP_PID" 2>/dev/null || fail "the installer ended without a window"
        sleep 0.1
    done
    [ -n "$BOX" ] || fail "the installer shows no window"
    BOX_SIZE=$(xdotool getwindowgeometry "$BOX" | awk '/Geometry:/ { print $2 }')
}
answer() { # answer KEY: the key into the installer's window BOX
    xdotool mousemove --window "$BOX" 5 5 click 1 2>/dev/null
    xdotool key --window "$BOX" "$1" 2>/dev/null || fail "cannot press $1 in the installer's window"
}
setup_ended() { # sets SETUP_STATUS
    SETUP_STATUS=0
    wait "$SETUP_PID" || SETUP_STATUS=$?
}
run_interactively() {
    "$wine_run" "$setup" >"$WORK/setup.out" 2>&1 &
    SETUP_PID=$!
}

run_interactively
setup_window
question=$BOX
question_size=$BOX_SIZE
answer Return
setup_window "$question"
[ "$BOX_SIZE" = "$question_size" ] || fail "Retry with the game running gave a window of $BOX_SIZE, not the question"
answer Escape
setup_ended
[ "$SETUP_STATUS" = 2 ] || fail "the installer ended with status $SETUP_STATUS after Cancel"
[ "$(state)" = "$before" ] || fail "the installer cancelled at its question changed the install"
echo "interactively: the question ($question_size), again on Retry, status 2 and no change on Cancel"

run_interactively
setup_window
question=$BOX
close_game
answer Return
setup_window "$question"
[ "$BOX_SIZE" != "$question_size" ] || fail "Retry once the game was closed asked again"
echo "interactively: Retry once the game was closed led to the installer's pages ($BOX_SIZE)"
answer Escape
setup_ended
wine_idle
[ "$(state)" = "$before" ] || fail "the installer cancelled on its first page changed the install"

# An earlier version's game, which holds no mutex.
cp "$programs/korvalinx.exe" "$WORK/korvalinx.exe"
cp "$KL_WINEPREFIX/drive_c/windows/system32/notepad.exe" "$programs/korvalinx.exe"
before=$(state)
"$wine_run" "$programs/korvalinx.exe" >/dev/null 2>&1 &
NOTEPAD_PID=$!
for i in $(seq 1 300); do
    xdotool search --all --pid "$NOTEPAD_PID" --onlyvisible --name . >/dev/null 2>&1 && break
    sleep 0.1
done
expect_refused "a silent upgrade while an earlier version's game runs" "$setup" /S
kill "$NOTEPAD_PID"
wait "$NOTEPAD_PID" 2>/dev/null
wine_idle

# No game runs: the upgrade replaces every file, also the changed ones,
# and takes away the files only earlier versions installed.
cp "$WORK/korvalinx.exe" "$programs/korvalinx.exe"
for file in $(ls "$stage"); do printf 'earlier' >>"$programs/$file"; done
printf 'earlier' >"$programs/README.md"
wine reg add "$uninstall_key" /v DisplayVersion /d 0.9 /f >/dev/null || fail "cannot make the entry an earlier one"
install
expect_install "$programs" "$windows_programs"
echo "PASS"
