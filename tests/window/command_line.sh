# SPDX-License-Identifier: GPL-3.0-or-later
# The command line of both programs: -h and --help name the game and list
# every option and key of the window; -V and --version; values that are not
# good end the program with status 2 and a message naming the option.
source "$(dirname "$0")/window_lib.bash"

# run EXE ARG...: sets STATUS, OUT and ERR.
run() {
    STATUS=0
    (cd "$WORK" && exec "$@") >"$WORK/out" 2>"$WORK/err" || STATUS=$?
    OUT=$(cat "$WORK/out")
    ERR=$(cat "$WORK/err")
}

for exe in "$1" "$2"; do
    name=$(basename "$exe")
    case $name in
    korvalinx) game="Korva Linx" ;;
    *) game="Korva Linx Classic" ;;
    esac
    run "$exe" --help
    [ "$STATUS" = 0 ] || fail "$name --help: status $STATUS"
    help=$OUT
    run "$exe" -h
    [ "$OUT" = "$help" ] || fail "$name -h differs from --help"
    printf '%s\n' "$help" | grep -q "^$game, a game for one player" || fail "$name --help does not name $game"
    for item in --fullscreen --window "--size WxH" --scaling --aspect "--volume N" --mute --run-in-background \
        --no-sound "--headless SCRIPT" "--frame-log FILE" "--record FILE" "--tone-log FILE" "-h, --help" "-V, --version" \
        "Alt+Enter, F11" F7 "F8, F9" F12 settings.conf; do
        printf '%s\n' "$help" | grep -qF -- "$item" || fail "$name --help does not list '$item'"
    done
    if [ "$name" = korvalinx ]; then
        printf '%s\n' "$help" | grep -q 'the mouse steers when one is present' || fail "--help does not say the mouse steers"
        printf '%s\n' "$help" | grep -q '"Steuerung"' || fail "--help does not name \"Steuerung\""
    fi
    for option in --version -V; do
        run "$exe" "$option"
        [ "$STATUS" = 0 ] && [ "$OUT" = "$name 1.0.0" ] || fail "$name $option: status $STATUS, '$OUT'"
    done

    for bad in "--volume 101" "--volume=-1" "--volume" "--size 100x100" "--size=big" "--scaling blurry" \
        "--aspect 16:9" "--mute=yes" "--frobnicate"; do
        # shellcheck disable=SC2086
        run "$exe" $bad
        [ "$STATUS" = 2 ] || fail "$name $bad: status $STATUS, not 2"
        option=${bad%% *}
        option=${option%%=*}
        printf '%s\n' "$ERR" | head -n 1 | grep -qF -- "$option" || fail "$name $bad: the message does not name $option: $ERR"
    done

    # Good values, in both spellings, with a script that ends at once.
    printf 'at 0.1 shot a.png\n' >"$WORK/script.txt"
    run "$exe" --volume=40 --size 640x480 --scaling integer --aspect=square --mute --window --run-in-background \
        --headless script.txt
    [ "$STATUS" = 0 ] || fail "$name with good options: status $STATUS: $ERR"
done
echo "PASS"
