# SPDX-License-Identifier: GPL-3.0-or-later
# The installer under Wine, in a prefix of its own: run silently (/S) it
# puts both programs, the README and the licences in the user's program
# folder without an administrator, makes Start-menu entries, the games'
# folder %APPDATA%\korvalinx with the title picture, and an entry in the
# user's list of apps with the whole version and the install's size. The
# game started by its Start-menu shortcut runs in %APPDATA%\korvalinx (its
# menu shows the title picture from there) and keeps its settings there;
# so does the installed game started in its install folder (a double click
# there) or in any other folder, which shows the title picture of
# %APPDATA%\korvalinx and not the one beside it; the ZIP's programs started
# in its unpacked folder read the title picture there. The uninstaller, run silently, removes all it
# installed and leaves the games' folder as it is.
#
#   installer_test.sh WINDOWS_BUILD NATIVE_BUILD
# shellcheck disable=SC2046,SC2207
source "$(dirname "$0")/../window/window_lib.bash"
require_tools
BUILD=$1
native=$2
source "$(dirname "$0")/installer_lib.bash"
require_compare "$native/tests/capture_compare"

start_x
install
expect_install "$programs" "$windows_programs"
cmp "$BUILD/play/korvalin.ttl" "$games/korvalin.ttl" || fail "no title picture in $games"

# The menu as the game draws it with the build's title picture, with
# another one (the pixels of the build's in reverse) and with none,
# natively.
mkdir -p "$WORK/headless" "$WORK/other-title" "$WORK/no-title"
cp "$BUILD/play/korvalin.ttl" "$WORK/headless/"
python3 -c '
import sys
data = open(sys.argv[1], "rb").read()
open(sys.argv[2], "wb").write(data[:7] + data[7:][::-1])' "$BUILD/play/korvalin.ttl" "$WORK/other-title/korvalin.ttl"
printf 'at 1 shot menu.png\nat 1.5 key Esc\n' >"$WORK/menu.txt"
run_headless "$native/korvalinx" "$WORK/menu.txt"
for folder in other-title no-title; do
    (cd "$WORK/$folder" && "$native/korvalinx" --headless "$WORK/menu.txt" >/dev/null 2>&1) || fail "no native menu in $folder"
    cp "$WORK/$folder/menu.png" "$WORK/headless/menu-$folder.png"
done

# start returns as soon as the shortcut's program runs; the prefix is idle
# once that has ended.
(
    SDL_AUDIODRIVER=dummy "$wine_run" start /unix "$menu/Korva Linx.lnk" &&
        WINEPREFIX="$KL_WINEPREFIX" exec timeout 100 /usr/lib/wine/wineserver -w
) >"$WORK/game.out" 2>"$WORK/game.err" &
GAME_PID=$!
# The window is the shortcut's program's, not GAME_PID's.
WID=
for i in $(seq 1 300); do
    WID=$(xdotool search --name '^Korva Linx$' 2>/dev/null | head -n 1)
    [ -n "$WID" ] && break
    kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended before its window opened"
    sleep 0.1
done
[ -n "$WID" ] || fail "no window of the game started by its shortcut"
point_pointer_at_centre
await_match 30 "the menu with the title picture of %APPDATA%\\korvalinx" menu.png --star 15
press F7
for i in $(seq 1 50); do
    [ -f "$games/settings.conf" ] && break
    sleep 0.1
done
grep -q '^mute = yes' "$games/settings.conf" 2>/dev/null || fail "F7 kept no settings in $games"
press Escape
expect_clean_end "Esc" 15

# The installed game started elsewhere than by its shortcut plays in
# %APPDATA%\korvalinx too: in its install folder, which holds the build's
# title picture (a double click there), and in an empty folder (the Run
# box, a package manager's link); it shows the title picture of
# %APPDATA%\korvalinx and keeps its settings there, and the install folder
# stays as installed.
cp "$WORK/other-title/korvalin.ttl" "$games/korvalin.ttl"
before=$(cd "$programs" && md5sum *)
mkdir -p "$WORK/empty"
mute=yes
for folder in "$programs" "$WORK/empty"; do
    what="the installed game started in $folder"
    start_installed "$programs/korvalinx.exe" "$folder"
    point_pointer_at_centre
    await_match 30 "$what, with the title picture of %APPDATA%\\korvalinx" menu-other-title.png --star 15
    press F7
    mute=$([ "$mute" = yes ] && echo no || echo yes)
    for i in $(seq 1 50); do
        grep -q "^mute = $mute" "$games/settings.conf" && break
        sleep 0.1
    done
    grep -q "^mute = $mute" "$games/settings.conf" || fail "F7 in $what kept nothing in $games"
    close_game
done
[ "$(cd "$programs" && md5sum *)" = "$before" ] || fail "the installed game changed its install folder"
[ -z "$(ls -A "$WORK/empty")" ] || fail "the installed game wrote into the folder it was started in: $(ls "$WORK/empty")"

# The ZIP's programs, unpacked, are portable: started in their folder, they
# read the title picture beside them (and keep their tables there).
python3 -m zipfile -e "$(ls "$BUILD"/korvalinx-*-win64.zip)" "$WORK/zip" || fail "cannot unpack the ZIP"
start_installed "$WORK/zip/$(basename "$stage")/korvalinx.exe"
point_pointer_at_centre
await_match 30 "the menu of the unpacked ZIP's game, with the title picture beside it" menu.png --star 15
close_game
# Without one there, the text title: the picture of %APPDATA%\korvalinx is
# not the ZIP's.
rm "$WORK/zip/$(basename "$stage")/korvalin.ttl"
start_installed "$WORK/zip/$(basename "$stage")/korvalinx.exe"
point_pointer_at_centre
await_match 30 "the menu of the unpacked ZIP's game without a title picture" menu-no-title.png --star 15
close_game

wine "$programs/uninstall.exe" /S || fail "the uninstaller ended with status $?"
wine_idle
[ ! -e "$programs" ] || fail "left behind: $(ls "$programs")"
[ ! -e "$menu" ] || fail "Start-menu entries left behind"
[ -z "$(reg_value DisplayName)" ] || fail "the entry in the list of apps is left behind"
expect_only_files "$games" korvalin.ttl settings.conf
echo "PASS"
