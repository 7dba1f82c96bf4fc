# SPDX-License-Identifier: GPL-3.0-or-later
# Helpers for the tests of the installer under Wine: the installer and the
# files it installs, what an install looks like (the folder, the Start-menu
# entries, the entry in the list of apps). Sourced after
# tests/window/window_lib.bash, with BUILD the Windows build.

setup=$(ls "$BUILD"/korvalinx-*-win64-setup.exe 2>/dev/null | head -n 1)
[ -n "$setup" ] || fail "no installer in $BUILD"
# The folder the ZIP holds, with the files the installer installs.
stage=${setup%-setup.exe}
[ -d "$stage" ] || fail "no $stage"
version=${stage##*/korvalinx-}
version=${version%-win64}
source "$(dirname "${BASH_SOURCE[0]}")/wine_lib.bash"
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\korvalinx'
# Until no program of the prefix runs (an uninstaller runs on from a copy
# of itself).
wine_idle() { WINEPREFIX="$KL_WINEPREFIX" timeout 60 /usr/lib/wine/wineserver -w; }
reg_value() {
    wine reg query "$uninstall_key" /v "$1" 2>/dev/null | tr -d '\r' |
        awk -v name="$1" '$1 == name { $1 = ""; $2 = ""; sub(/^ +/, ""); print }'
}

# install [OPTION...]: runs the installer silently (it makes the prefix the
# first time: after start_x, as the first window of a prefix made without a
# display failed to open now and then), and sets the folders of the
# profile as Wine has them here: user_dir, programs (the default install
# folder; windows_programs: its Windows name), games (%APPDATA%\korvalinx)
# and menu (the Start-menu folder).
install() {
    wine "$setup" /S "$@" || fail "the installer ($*) ended with status $?"
    user_dir=$(find "$KL_WINEPREFIX/drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -n 1)
    programs="$user_dir/AppData/Local/Programs/Korva Linx"
    windows_programs="$(wine cmd /c echo %LOCALAPPDATA% | tr -d '\r')\\Programs\\Korva Linx"
    games="$user_dir/AppData/Roaming/korvalinx"
    menu="$user_dir/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Korva Linx"
}

# expect_install DIR WINDOWS_DIR: DIR (WINDOWS_DIR to Windows) holds what
# the ZIP holds, byte for byte, and the uninstaller, and nothing else; the
# list of apps names it with the whole version and its size; the Start menu
# has the two entries.
expect_install() {
    local dir=$1 windows_dir=$2 file bytes=0 size
    expect_only_files "$dir" $(ls "$stage") uninstall.exe
    for file in $(ls "$stage"); do
        cmp -s "$stage/$file" "$dir/$file" || fail "$dir/$file is not the one of this version"
    done
    [ "$(reg_value DisplayName)" = "Korva Linx" ] || fail "no entry in the list of apps: '$(reg_value DisplayName)'"
    [ "$(reg_value DisplayVersion)" = "$version" ] || fail "the list of apps shows version '$(reg_value DisplayVersion)'"
    [ "$(reg_value InstallLocation)" = "$windows_dir" ] || fail "the install is at '$(reg_value InstallLocation)'"
    [ "$(reg_value UninstallString)" = "\"$windows_dir\\uninstall.exe\"" ] ||
        fail "the uninstall string is '$(reg_value UninstallString)'"
    # The size in KiB of what is there (each file's part of a KiB aside).
    for file in "$dir"/*; do bytes=$((bytes + $(stat -c %s "$file"))); done
    size=$(($(reg_value EstimatedSize)))
    [ $((size - bytes / 1024)) -ge -8 ] && [ $((size - bytes / 1024)) -le 8 ] ||
        fail "the list of apps gives $size KiB, the install has $((bytes / 1024)) KiB"
    expect_only_files "$menu" "Korva Linx.lnk" "Korva Linx Classic.lnk"
    echo "installed in $windows_dir: $(ls "$dir" | tr '\n' ' ')($size KiB, version $version)"
}

# state: what an install is, to compare before and after a run that must
# change nothing: every file of the install folder, the games' folder and
# the Start menu with its checksum, and the entry in the list of apps.
state() {
    (cd "$user_dir" && find "AppData/Local/Programs" "AppData/Roaming/korvalinx" \
        "AppData/Roaming/Microsoft/Windows/Start Menu/Programs" -type f -exec md5sum {} + 2>/dev/null | sort)
    wine reg query "$uninstall_key" 2>/dev/null | tr -d '\r'
}

# start_installed EXE [FOLDER]: starts the Windows program EXE in FOLDER (a
# path of this side, by default the program's own) with the window test's
# GAME_PID, game.out and game.err, and waits for its window (WID).
start_installed() {
    local exe=$1 folder=${2:-$(dirname "$1")}
    await_no_game_window
    release_keys
    (cd "$folder" && SDL_AUDIODRIVER=dummy exec "$wine_run" "$exe" </dev/null >"$WORK/game.out" 2>"$WORK/game.err") &
    GAME_PID=$!
    wait_window "Korva Linx"
}

# close_game: the game's window gets the focus back (a window of the
# installer may have taken it) and Esc ends the game from its menu.
close_game() {
    xdotool mousemove --window "$WID" 10 10 click 1 2>/dev/null || fail "cannot click into the game's window"
    press Escape
    expect_clean_end "Esc" 15
}
