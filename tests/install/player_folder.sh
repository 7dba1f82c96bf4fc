#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# `make play` and `make clean` keep a player's tables out of the build
# folder: the game runs in the per-user folder that the desktop entries use,
# seeded with the title picture, and the command says where; tables that an
# earlier `make play` left in BUILD_DIR/play are moved there, never deleted,
# and one that would meet a table of the same name is kept beside it.
#
#   player_folder.sh SOURCE_DIR BUILD_DIR
set -eu
source_dir=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
player_folder() { sh "$source_dir/tools/player-folder.sh" "$@"; }

export HOME="$work/home" XDG_DATA_HOME="$work/data"
folder="$XDG_DATA_HOME/korvalinx"
mkdir -p "$HOME" "$work/elsewhere"

# play: a fresh folder gets the picture, the game runs there and the first
# line says where.
mkdir -p "$folder"
echo "at 1 shot menu.png" > "$folder/menu.txt"
said=$(cd "$work/elsewhere" && player_folder play "$build" korvalinx --headless menu.txt) ||
    fail "play did not run the game"
[ "$said" = "korvalinx plays in $folder (its tables are kept there)" ] || fail "play said: $said"
[ -f "$folder/menu.png" ] || fail "the game did not run in the per-user folder"
[ ! -e "$work/elsewhere/menu.png" ] || fail "the game ran in the folder it was started from"
cmp -s "$folder/korvalin.ttl" "$build/play/korvalin.ttl" || fail "the folder was not seeded with the title picture"

# A picture there already is kept, whatever the case of its name.
rm "$folder/korvalin.ttl"
echo "from a DOS disk" > "$folder/KORVALIN.TTL"
player_folder play "$build" korvalinx-classic --version >/dev/null || fail "play did not run the classic game"
[ ! -e "$folder/korvalin.ttl" ] || fail "play copied a second picture beside KORVALIN.TTL"

# Without XDG_DATA_HOME the folder is ~/.local/share/korvalinx.
said=$(env -u XDG_DATA_HOME sh "$source_dir/tools/player-folder.sh" play "$build" korvalinx --version | head -n 1)
[ "$said" = "korvalinx plays in $HOME/.local/share/korvalinx (its tables are kept there)" ] || fail "play said: $said"

# rescue, as `make clean` runs it on an old build folder: a table the
# per-user folder lacks is moved in; one it has is kept in a folder beside.
old="$work/old-build"
mkdir -p "$old/play"
printf 'old korvalinx table\r\n' > "$old/play/korvalin.bst"
printf 'old classic list\r\n' > "$old/play/KORVA.BST"
printf 'the player'"'"'s list\r\n' > "$folder/korva.bst"
player_folder rescue "$old" "$work/no-such-build" 2>"$work/said.txt" || fail "rescue failed"
[ ! -e "$old/play/korvalin.bst" ] && [ ! -e "$old/play/KORVA.BST" ] || fail "rescue left a table in the build folder"
[ "$(cat "$folder/korvalin.bst")" = "$(printf 'old korvalinx table\r\n')" ] || fail "korvalin.bst was not moved in whole"
[ "$(cat "$folder/korva.bst")" = "$(printf 'the player'"'"'s list\r\n')" ] || fail "rescue touched the player's korva.bst"
kept=$(find "$folder" -path "$folder/from-old-build-*/KORVA.BST")
[ -n "$kept" ] && [ "$(cat "$kept")" = "$(printf 'old classic list\r\n')" ] || fail "the old KORVA.BST was not kept beside"
[ "$(grep -c . "$work/said.txt")" -eq 2 ] || fail "rescue did not say where both tables went: $(cat "$work/said.txt")"

# make clean rescues before it deletes (every build folder pointed into the
# scratch folder, so that nothing real is touched).
for dir in a b c d e f; do mkdir -p "$work/clean-$dir/play"; done
printf 'a table\r\n' > "$work/clean-c/play/Korvalin.Bst"
rm "$folder/korvalin.bst"
make -s -C "$source_dir" clean BUILD="$work/clean-a" BUILD_ASAN="$work/clean-b" \
    BUILD_FUZZ="$work/clean-c" BUILD_BENCH="$work/clean-d" BUILD_WEB="$work/clean-e" BUILD_PLAY="$work/clean-f" 2>/dev/null ||
    fail "make clean failed"
for dir in a b c d e f; do [ ! -e "$work/clean-$dir" ] || fail "make clean left $work/clean-$dir"; done
[ "$(cat "$folder/Korvalin.Bst")" = "$(printf 'a table\r\n')" ] || fail "make clean did not keep the table"
echo "the tables stay in the per-user folder"
