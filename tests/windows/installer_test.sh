# The installer under Wine, in a prefix of its own: run silently (/S) it
# puts both programs in the user's program folder without an administrator,
# makes Start-menu entries, the games' folder %APPDATA%\korvalinx with the
# title picture, and an entry in the user's list of apps; the game started
# by its Start-menu shortcut runs in %APPDATA%\korvalinx (its menu shows the
# title picture from there) and keeps its settings there; the uninstaller,
# run silently, removes all it installed and leaves that folder as it is.
#
#   installer_test.sh WINDOWS_BUILD NATIVE_BUILD
# shellcheck disable=SC2046,SC2207
source "$(dirname "$0")/../window/window_lib.bash"
require_tools
build=$1
native=$2
setup=$(ls "$build"/korvalinx-*-win64-setup.exe 2>/dev/null | head -n 1)
[ -n "$setup" ] || fail "no installer in $build"
require_compare "$native/tests/capture_compare"
wine_run="$(dirname "$0")/../../tools/windows/wine-run.sh"
export KL_WINEPREFIX="$WORK/prefix"
wine() { "$wine_run" "$@"; }
# Wine's own processes of the prefix hold the test's output open: they end
# with it.
end_wine() { WINEPREFIX="$KL_WINEPREFIX" timeout 20 /usr/lib/wine/wineserver -k 2>/dev/null; }
trap 'end_wine; cleanup' EXIT
reg_value() { wine reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\korvalinx' /v "$1" 2>/dev/null | tr -d '\r' | awk -v name="$1" '$1 == name { $1 = ""; $2 = ""; sub(/^ +/, ""); print }'; }

# The prefix is made with the display there: the first window of a prefix
# made without one failed to open now and then.
start_x
wine "$setup" /S || fail "the installer ended with status $?"
user_dir=$(find "$KL_WINEPREFIX/drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -n 1)
programs="$user_dir/AppData/Local/Programs/Korva Linx"
games="$user_dir/AppData/Roaming/korvalinx"
menu="$user_dir/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Korva Linx"
for file in korvalinx.exe korvalinx-classic.exe korvalin.ttl LICENCES.txt uninstall.exe; do
    [ -f "$programs/$file" ] || fail "not installed: $programs/$file"
done
cmp "$build/play/korvalin.ttl" "$games/korvalin.ttl" || fail "no title picture in $games"
for link in "Korva Linx.lnk" "Korva Linx Classic.lnk"; do
    [ -f "$menu/$link" ] || fail "no Start-menu entry $link"
done
[ "$(reg_value DisplayName)" = "Korva Linx" ] || fail "no entry in the list of apps: '$(reg_value DisplayName)'"
case "$(reg_value UninstallString)" in *'uninstall.exe"') ;; *) fail "uninstall string '$(reg_value UninstallString)'" ;; esac

# The menu as the game draws it with the title picture, natively.
mkdir -p "$WORK/headless"
cp "$build/play/korvalin.ttl" "$WORK/headless/"
printf 'at 1 shot menu.png\nat 1.5 key Esc\n' >"$WORK/menu.txt"
run_headless "$native/korvalinx" "$WORK/menu.txt"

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

wine "$programs/uninstall.exe" /S || fail "the uninstaller ended with status $?"
# The uninstaller runs on from a copy of itself: wait until the prefix is idle.
WINEPREFIX="$KL_WINEPREFIX" timeout 60 /usr/lib/wine/wineserver -w
[ ! -e "$programs" ] || fail "left behind: $(ls "$programs")"
[ ! -e "$menu" ] || fail "Start-menu entries left behind"
[ -z "$(reg_value DisplayName)" ] || fail "the entry in the list of apps is left behind"
[ "$(ls "$games" | sort | tr '\n' ' ')" = "korvalin.ttl settings.conf " ] || fail "$games holds $(ls "$games")"
echo "PASS"
