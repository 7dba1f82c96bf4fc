#!/bin/sh
# Installs into a scratch prefix and checks what a player's desktop gets: both
# programs, the starter, the title picture, the desktop entries and the icon;
# then starts the installed game through the starter as the desktop would and
# checks that it runs in the per-user folder with the picture beside it.
#
#   install_layout.sh BUILD_DIR
set -eu
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "FAIL: $*" >&2; exit 1; }
for file in bin/korvalinx bin/korvalinx-classic bin/korvalinx-start; do
    [ -x "$prefix/$file" ] || fail "$file is not installed as a program"
done
for file in share/korvalinx/korvalin.ttl share/applications/korvalinx.desktop \
            share/applications/korvalinx-classic.desktop share/icons/hicolor/64x64/apps/korvalinx.png; do
    [ -f "$prefix/$file" ] || fail "$file is not installed"
done
for entry in "$prefix"/share/applications/*.desktop; do
    grep -q '^Exec=korvalinx-start korvalinx' "$entry" || fail "$entry does not start the game through the starter"
    grep -q '^Icon=korvalinx$' "$entry" || fail "$entry names no icon"
    if command -v desktop-file-validate >/dev/null 2>&1; then desktop-file-validate "$entry"; fi
done

# The starter: from anywhere, the game runs in the per-user data folder.
export HOME="$work/home" XDG_DATA_HOME="$work/data"
mkdir -p "$HOME" "$work/elsewhere" "$XDG_DATA_HOME/korvalinx"
# The script is read from the folder the game runs in.
echo "at 1 shot menu.png" > "$XDG_DATA_HOME/korvalinx/menu.txt"
(cd "$work/elsewhere" && PATH="$prefix/bin:$PATH" korvalinx-start korvalinx --headless menu.txt) ||
    fail "the starter did not run the game"
[ -f "$XDG_DATA_HOME/korvalinx/korvalin.ttl" ] || fail "the title picture was not put into the per-user folder"
[ -f "$XDG_DATA_HOME/korvalinx/menu.png" ] || fail "the game did not run in the per-user folder"
[ ! -e "$work/elsewhere/menu.png" ] || fail "the game ran in the folder it was started from"
cmp -s "$XDG_DATA_HOME/korvalinx/korvalin.ttl" "$prefix/share/korvalinx/korvalin.ttl" || fail "the picture differs"

# Without XDG_DATA_HOME the folder is under ~/.local/share.
unset XDG_DATA_HOME
"$prefix/bin/korvalinx-start" korvalinx-classic --version >/dev/null || fail "the classic game did not start"
[ -d "$HOME/.local/share/korvalinx" ] || fail "no per-user folder under ~/.local/share"
"$prefix/bin/korvalinx-start" tetris 2>/dev/null && fail "an unknown game was started"
echo "installed layout is complete"
