# SPDX-License-Identifier: GPL-3.0-or-later
# An install into another folder than the earlier install (/D=, or another
# folder chosen on the installer's page), under Wine: the earlier copy goes,
# so that there is one install, the one the list of apps and the Start menu
# name. What the player put into the earlier folder stays there (the folder
# then too); a table that an earlier version kept there (started in its
# install folder, it kept them there) moves to %APPDATA%\korvalinx, or,
# where one is there already, stays where it is. The uninstaller then
# leaves nothing of either install.
#
#   installer_other_folder_test.sh WINDOWS_BUILD
# shellcheck disable=SC2046,SC2207
source "$(dirname "$0")/../window/window_lib.bash"
require_tools
BUILD=$1
source "$(dirname "$0")/installer_lib.bash"

table() { # table NAME: a korvalinx table with NAME first
    printf '"%-10s",900\r\n' "$1"
    for k in 2 3 4 5 6 7 8 9 10; do printf '"Platz %-4s",%d\r\n' "$k" $((100 - k)); done
}

start_x
install
first=$programs
# An earlier version's tables in the install folder: korvalin.bst, which
# the games' folder lacks, and korva.bst, which it has.
table "Alt" >"$first/korvalin.bst"
printf 'Alt\r\n' >"$first/korva.bst"
printf 'Neu\r\n' >"$games/korva.bst"

# Folders without a space: an argument of Wine's with one comes quoted, and
# /D= takes only an unquoted rest of the command line.
install /D=C:\\Spiele\\KorvaLinx
second="$KL_WINEPREFIX/drive_c/Spiele/KorvaLinx"
expect_only_files "$first" korva.bst
expect_install "$second" 'C:\Spiele\KorvaLinx'
[ "$(table "Alt")" = "$(cat "$games/korvalin.bst")" ] || fail "the earlier install's korvalin.bst is not in $games"
[ "$(cat "$games/korva.bst")" = $'Neu\r' ] || fail "the games' folder's own korva.bst was replaced"
grep -qa 'Spiele' "$menu/Korva Linx.lnk" || fail "the Start-menu entry does not start the new install"
echo "the earlier install went; its korvalin.bst is in %APPDATA%\\korvalinx, its korva.bst where it was"

# What the player keeps in the install folder stays, and the folder with it.
printf 'meine Notizen\r\n' >"$second/notizen.txt"
install /D=C:\\Spiele\\KorvaLinx2
third="$KL_WINEPREFIX/drive_c/Spiele/KorvaLinx2"
expect_only_files "$second" notizen.txt
expect_install "$third" 'C:\Spiele\KorvaLinx2'

# Into the same folder in other letter case: an upgrade in place.
install /D=C:\\SPIELE\\KORVALINX2
expect_install "$third" 'C:\SPIELE\KORVALINX2'

wine "$third/uninstall.exe" /S || fail "the uninstaller ended with status $?"
wine_idle
[ ! -e "$third" ] || fail "left behind: $(ls "$third")"
[ ! -e "$menu" ] || fail "Start-menu entries left behind"
[ -z "$(reg_value DisplayName)" ] || fail "the entry in the list of apps is left behind"
expect_only_files "$games" korvalin.ttl korvalin.bst korva.bst
echo "PASS"
