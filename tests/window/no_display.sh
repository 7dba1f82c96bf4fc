# Without a display both programs end at once with status 1 and one message
# that points to --headless.
source "$(dirname "$0")/window_lib.bash"
for exe in "$1" "$2"; do
    status=0
    (cd "$WORK" && env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "$exe") \
        >"$WORK/out" 2>"$WORK/err" || status=$?
    [ "$status" = 1 ] || fail "$exe: exit status $status without a display"
    grep -q -- "--headless" "$WORK/err" || fail "$exe: message does not name --headless: $(cat "$WORK/err")"
    [ "$(wc -l <"$WORK/err")" = 1 ] || fail "$exe: more than one line of message: $(cat "$WORK/err")"
    [ ! -s "$WORK/out" ] || fail "$exe: wrote to standard output"
done
echo "PASS"
