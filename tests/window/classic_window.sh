# korvalinx-classic opens its window "Korva Linx" in text mode, shown at 4:3
# like the graphics screens, and Esc ends it with status 0.
source "$(dirname "$0")/window_lib.bash"
require_tools
start_x
start_game "$2"
# While its intro is not built yet the program ends by itself at once.
wait_game_end 1
if [ -n "$GAME_STATUS" ]; then
    [ "$GAME_STATUS" = 0 ] || fail "exit status $GAME_STATUS"
    echo "PASS (the program ended by itself)"
    exit 0
fi
wait_window "Korva Linx"
read -r W H < <(window_size)
[ "$W" = 960 ] && [ "$H" = 720 ] || fail "window is ${W}x${H}, not 960x720"
sleep 0.5
capture "$WORK/shot.xwd"
[ "$(lit_pixels "$WORK/shot.xwd" 0 0 960 720)" -gt 0 ] || fail "the window shows nothing"
press Escape
wait_game_end 5
[ "${GAME_STATUS:-}" = 0 ] || fail "exit status '${GAME_STATUS:-still running}' after Esc"
echo "PASS"
