# SPDX-License-Identifier: GPL-3.0-or-later
# The settings of a player whose profile is named beyond ASCII: a Wine
# prefix for the user "Jürgen Müller" (a name of the ANSI code page 1252,
# but not ASCII) and one for "Юлия Σοφία" (beyond that code page), each with
# korvalinx as built (the UTF-8 code page from its manifest) and with the
# copy whose manifest leaves that out, so that the ANSI code page 1252 is in
# force, as on Windows 10 before 1903, 8.1 and 7. The window must open at
# the size %APPDATA%\korvalinx\settings.conf gives, and F7 must write
# "mute = yes" into that file. Names on the command line and in a script
# beyond the ANSI code page work too: a headless run of a script named so
# writes the shot it names.
#
#   profile_names_test.sh KORVALINX_EXE KORVALINX_ANSI_EXE
# shellcheck disable=SC2046,SC2207
source "$(dirname "$0")/../window/window_lib.bash"
require_tools
source "$(dirname "$0")/wine_lib.bash"
programs=("$1" "$2")

start_x
number=0
for profile in "Jürgen Müller" "Юлия Σοφία"; do
    number=$((number + 1))
    end_wine
    # Wine names the profile after the user, as it makes the prefix.
    export USER="$profile"
    export KL_WINEPREFIX="$WORK/prefix-$number"
    wine cmd /c exit 0 || fail "no Wine prefix for $profile"
    games="$KL_WINEPREFIX/drive_c/users/$profile/AppData/Roaming/korvalinx"
    [ -d "$KL_WINEPREFIX/drive_c/users/$profile" ] || fail "Wine made no profile '$profile': $(ls "$KL_WINEPREFIX/drive_c/users")"
    for exe in "${programs[@]}"; do
        what="$(basename "$exe") for '$profile'"
        mkdir -p "$WORK/names"
        # (A script's file names have no spaces.)
        shot="${profile// /-}.png"
        printf 'at 1 shot %s\nat 1.5 key Esc\n' "$shot" >"$WORK/names/Skript $profile.txt"
        (cd "$WORK/names" && wine "$exe" --headless "Skript $profile.txt") >"$WORK/names.out" 2>&1 ||
            fail "$what: the headless run of 'Skript $profile.txt' ended with status $?: $(cat "$WORK/names.out")"
        [ -s "$WORK/names/$shot" ] || fail "$what: no shot '$shot': $(ls "$WORK/names")"
        rm -rf "$WORK/names"
        mkdir -p "$games"
        printf '# by the test\nwindow-size = 640x480\nmute = no\n' >"$games/settings.conf"
        game_under_wine "$exe"
        start_game "$WORK/game"
        wait_window "Korva Linx"
        await_window_size 640 480 "$what, with the settings' window size"
        await_menu
        press F7
        for i in $(seq 1 100); do
            grep -q '^mute = yes' "$games/settings.conf" && break
            sleep 0.1
        done
        grep -q '^mute = yes' "$games/settings.conf" || fail "$what: F7 kept nothing in $games/settings.conf: $(cat "$games/settings.conf")"
        grep -q '^window-size = 640x480' "$games/settings.conf" || fail "$what: the window size went from the settings"
        press Escape
        expect_clean_end "Esc" 15
        [ ! -s "$WORK/game.err" ] || fail "$what said: $(cat "$WORK/game.err")"
        echo "$what: the settings were read and kept in %APPDATA%\\korvalinx"
        rm -rf "$games"
    done
done
echo "PASS"
