# SPDX-License-Identifier: GPL-3.0-or-later
# Without a display both programs end at once with status 1 and one message
# that points to --headless: whether SDL picks its video driver itself (it
# would fall back to one that shows nothing) or X11 is asked for by name, and
# whether the system has a runtime folder or not.
source "$(dirname "$0")/window_lib.bash"
mkdir -m 700 "$WORK/xdg"
# Without XDG_RUNTIME_DIR the Wayland library says so on standard error while
# SDL looks for a display; that line is not the program's.
for runtime in "$WORK/xdg" ""; do
for driver in "" x11; do
    for exe in "$1" "$2"; do
        case_name="$exe with SDL_VIDEODRIVER='$driver' XDG_RUNTIME_DIR='$runtime'"
        status=0
        (cd "$WORK" && env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR ${driver:+SDL_VIDEODRIVER=$driver} \
            ${runtime:+XDG_RUNTIME_DIR=$runtime} SDL_AUDIODRIVER=dummy timeout 10 "$exe") \
            >"$WORK/out" 2>"$WORK/err" || status=$?
        [ "$status" = 1 ] || fail "$case_name: exit status $status without a display"
        grep -q -- "--headless" "$WORK/err" || fail "$case_name: message does not name --headless: $(cat "$WORK/err")"
        [ "$(wc -l <"$WORK/err")" = 1 ] || fail "$case_name: more than one line of message: $(cat "$WORK/err")"
        [ ! -s "$WORK/out" ] || fail "$case_name: wrote to standard output"
    done
done
done
echo "PASS"
