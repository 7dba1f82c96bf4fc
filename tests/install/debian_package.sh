#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package as a player gets it: built by CPack from BUILD_DIR,
# checked by lintian, installed on this machine with apt-get, both installed
# games played headless from the per-user folder as their desktop entries
# start them, the entries and the AppStream metadata validated, then removed
# again with nothing of it left under /usr and the player's tables kept.
#
#   debian_package.sh BUILD_DIR
#
# Installing needs root: without it, and without sudo that asks for no
# password, the test is skipped (exit 77). It is skipped too when a korvalinx
# package is installed already, which it would replace.
set -eu
build=$(cd "$1" && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIP: $*"; exit 77; }

if [ "$(id -u)" -eq 0 ]; then
    as_root=""
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    as_root="sudo -n"
else
    skip "installing a package needs root or sudo without a password"
fi
for tool in cpack dpkg-deb dpkg-shlibdeps apt-get lintian appstreamcli desktop-file-validate file man flock; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool is missing (make deps-test installs it)"
done

# One test at a time on this machine installs the package (other build
# folders may run this test too).
exec 9>"${TMPDIR:-/tmp}/korvalinx-package-test.lock"
flock -w 600 9 || fail "another package test held the lock for 10 minutes"
if dpkg-query -W -f='${Status}' korvalinx 2>/dev/null | grep -q "ok installed"; then
    skip "a korvalinx package is installed on this machine already"
fi

work=$(mktemp -d)
chmod 755 "$work"  # apt reads the package file as its own user
installed=no
cleanup() {
    if [ "$installed" = yes ]; then
        $as_root env DEBIAN_FRONTEND=noninteractive apt-get purge -y -q -o DPkg::Lock::Timeout=300 korvalinx \
            >/dev/null 2>&1 || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# ---- The package file ----------------------------------------------------
cpack --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack failed"; }
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
deb="$work/package/korvalinx_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $(basename "$deb") among: $(ls "$work/package")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = korvalinx ] || fail "the package is called $(field Package)"
[ "$(field Section)" = games ] || fail "section $(field Section), not games"
for library in libsdl2-2.0-0 libpng16-16 libc6; do
    field Depends | grep -q "$library" || fail "Depends lacks $library: $(field Depends)"
done

dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' > "$work/contents.txt"
grep -v '/$' "$work/contents.txt" | sort > "$work/files.txt"
sort > "$work/expected.txt" <<EOF
/usr/games/korvalinx
/usr/games/korvalinx-classic
/usr/games/korvalinx-server
/usr/games/korvalinx-start
/usr/games/korvalinx-submit
/usr/libexec/korvalinx/korvalinx-replayer
/usr/share/applications/korvalinx-classic.desktop
/usr/share/applications/korvalinx.desktop
/usr/share/doc/korvalinx/README.md
/usr/share/doc/korvalinx/changelog.gz
/usr/share/doc/korvalinx/copyright
/usr/share/icons/hicolor/128x128/apps/korvalinx.png
/usr/share/icons/hicolor/16x16/apps/korvalinx.png
/usr/share/icons/hicolor/22x22/apps/korvalinx.png
/usr/share/icons/hicolor/24x24/apps/korvalinx.png
/usr/share/icons/hicolor/256x256/apps/korvalinx.png
/usr/share/icons/hicolor/32x32/apps/korvalinx.png
/usr/share/icons/hicolor/48x48/apps/korvalinx.png
/usr/share/icons/hicolor/64x64/apps/korvalinx.png
/usr/share/korvalinx/korvalin.ttl
/usr/share/man/man6/korvalinx-classic.6.gz
/usr/share/man/man6/korvalinx-server.6.gz
/usr/share/man/man6/korvalinx-start.6.gz
/usr/share/man/man6/korvalinx-submit.6.gz
/usr/share/man/man6/korvalinx.6.gz
/usr/share/metainfo/io.github.korvalinx.korvalinx.metainfo.xml
EOF
diff "$work/expected.txt" "$work/files.txt" >&2 || fail "the package holds other files than these"

mkdir "$work/tree"
dpkg-deb -x "$deb" "$work/tree"
for program in korvalinx korvalinx-classic; do
    description=$(file -b "$work/tree/usr/games/$program")
    case "$description" in
        *ELF*", stripped"*) ;;
        *) fail "$program is not a stripped program: $description" ;;
    esac
done
# The versions in the changelog and the AppStream releases follow the package's.
zcat "$work/tree/usr/share/doc/korvalinx/changelog.gz" | head -n 1 | grep -q "^korvalinx ($version) " ||
    fail "the changelog's last entry is not $version"
grep -q "<release version=\"$version\"" "$work/tree/usr/share/metainfo/"*.metainfo.xml ||
    fail "the AppStream releases do not name $version"
appstreamcli validate-tree --no-net "$work/tree" || fail "appstreamcli validate-tree fails on the package's files"
# The package and its metadata name the same home page and licence.
homepage=$(sed -n 's|^ *<url type="homepage">\(.*\)</url>$|\1|p' "$work/tree/usr/share/metainfo/"*.metainfo.xml)
[ -n "$homepage" ] && [ "$(field Homepage)" = "$homepage" ] ||
    fail "the package's Homepage '$(field Homepage)' is not the metadata's '$homepage'"
grep -q '^License: GPL-3+$' "$work/tree/usr/share/doc/korvalinx/copyright" ||
    fail "the package's copyright file puts nothing under GPL-3+"

# lintian is slow: once, over the package file, every tag shown.
# Its status is 1 for errors, 2 when it could not check at all.
status=0
lintian --display-info --pedantic "$deb" >"$work/lintian.txt" 2>&1 || status=$?
sed -i '/running with root privileges is not recommended/d' "$work/lintian.txt"
echo "lintian (status $status):"
sed 's/^/  /' "$work/lintian.txt"
grep -q '^E: ' "$work/lintian.txt" && fail "lintian reports errors"
[ "$status" -eq 0 ] || fail "lintian did not check the package"

# ---- Installed ------------------------------------------------------------
installed=yes
$as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    -o DPkg::Lock::Timeout=300 "$deb" >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log" >&2; fail "apt-get install failed"; }
dpkg-query -W -f='${Status}' korvalinx | grep -q "ok installed" || fail "korvalinx is not installed"

for entry in /usr/share/applications/korvalinx.desktop /usr/share/applications/korvalinx-classic.desktop; do
    desktop-file-validate "$entry" || fail "desktop-file-validate fails on $entry"
    grep -q '^Exec=/usr/games/korvalinx-start korvalinx' "$entry" || fail "$entry: $(grep '^Exec=' "$entry")"
done
appstreamcli validate --no-net --strict /usr/share/metainfo/io.github.korvalinx.korvalinx.metainfo.xml ||
    fail "appstreamcli validate fails on the installed metainfo"
# Every file is in place, but those a minimal system's dpkg is told to leave
# out (manual pages and documents, as in some container images).
while read -r file; do
    [ -e "$file" ] && continue
    case "$file" in
        /usr/share/man/*|/usr/share/doc/*)
            grep -qs '^path-exclude' /etc/dpkg/dpkg.cfg /etc/dpkg/dpkg.cfg.d/* && continue ;;
    esac
    fail "$file is not installed"
done < "$work/files.txt"
if [ -f /usr/share/man/man6/korvalinx.6.gz ]; then
    for page in korvalinx korvalinx-classic korvalinx-start; do
        man -w "$page" >/dev/null 2>&1 || fail "man does not find $page(6)"
    done
    [ "$(man -w korvalinx-classic)" = /usr/share/man/man6/korvalinx-classic.6.gz ] ||
        fail "man -w korvalinx-classic gives $(man -w korvalinx-classic)"
fi

# The games as their desktop entries start them: by the Exec line, in a
# session whose PATH does not hold /usr/games, for a player whose per-user
# folder is ~/.local/share/korvalinx.
player="$work/player"
folder="$player/.local/share/korvalinx"
mkdir -p "$folder" "$work/desktop"
run_entry() {  # GAME SCRIPT
    exec_line=$(sed -n 's/^Exec=//p' "/usr/share/applications/$1.desktop")
    (cd "$work/desktop" && env -i HOME="$player" PATH=/usr/bin:/bin LC_ALL=C.UTF-8 $exec_line --headless "$2") ||
        fail "$1 did not run from its desktop entry"
}
# korvalinx: a run that loses its energy under the first square and enters
# place 2 of a prepared table, then the menu with the title picture.
table() {
    printf '"Anna      ",900\r\n'
    for name in Ute Vera Wim Xaver Yul Zoe Ada Bo Cem; do printf '"%-10s",0\r\n' "$name"; done
}
table > "$folder/korvalin.bst"
printf 'at 0.5 key Enter\nat 15 type Tester\nat 16 key Enter\nat 17 shot menu.png\n' > "$folder/run.txt"
run_entry korvalinx run.txt
[ -f "$folder/korvalin.ttl" ] || fail "the per-user folder was not seeded with the title picture"
sed -n 2p "$folder/korvalin.bst" | grep -q '^"Tester    ",[1-9]' || fail "no new place 2 in korvalin.bst: $(sed -n 2p "$folder/korvalin.bst")"
# The same steps in the build folder's game with the build's picture draw the
# same menu: the installed game found its picture.
mkdir "$work/reference"
table > "$work/reference/korvalin.bst"
cp "$build/play/korvalin.ttl" "$folder/run.txt" "$work/reference/"
(cd "$work/reference" && "$build/korvalinx" --headless run.txt) || fail "the build's korvalinx did not run"
cmp -s "$folder/menu.png" "$work/reference/menu.png" || fail "the installed game's menu differs from the build's"
# korvalinx-classic: a run that ends at the first hit, a name for the list.
printf 'at 0.5 key Enter\nat 5 type Anna\nat 5 key Enter\nat 6 key x\nat 6.5 cells intro.txt\nat 7 key Esc\n' \
    > "$folder/classic.txt"
run_entry korvalinx-classic classic.txt
head -n 1 "$folder/korva.bst" | grep -q '^Anna' || fail "no Anna on top of korva.bst: $(head -n 2 "$folder/korva.bst")"
[ -f "$folder/intro.txt" ] || fail "the classic game did not run in the per-user folder"
[ -z "$(ls "$work/desktop")" ] || fail "a game wrote into the folder it was started from: $(ls "$work/desktop")"

# ---- Removed ----------------------------------------------------------------
$as_root env DEBIAN_FRONTEND=noninteractive apt-get purge -y -q -o DPkg::Lock::Timeout=300 korvalinx \
    >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get purge failed"; }
installed=no
if dpkg-query -W -f='${Status}' korvalinx 2>/dev/null | grep -q "installed"; then
    fail "korvalinx is still known to dpkg: $(dpkg-query -W -f='${Status}' korvalinx)"
fi
while read -r file; do
    [ ! -e "$file" ] || fail "$file is left after the package was removed"
done < "$work/files.txt"
for dir in /usr/share/korvalinx /usr/share/doc/korvalinx /usr/libexec/korvalinx; do
    [ ! -e "$dir" ] || fail "$dir is left after the package was removed"
done
[ -f "$folder/korvalin.bst" ] && [ -f "$folder/korva.bst" ] || fail "removing the package lost the player's tables"
echo "the package installs, plays, validates and leaves nothing behind"
