#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs into a scratch prefix (with a blank in its path, as a home folder
# may have) and checks what a player's desktop gets: both programs and the
# starter, the title picture, the desktop entries, the icon in every hicolor
# size, the AppStream metadata, the manual pages and the documents. Then
# starts the installed game as the desktop starts it, by the entry's Exec line
# with the prefix not on the PATH, and checks that it runs in the per-user
# folder with the picture beside it.
#
#   install_layout.sh BUILD_DIR
set -eu
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/my games/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "FAIL: $*" >&2; exit 1; }
for file in bin/korvalinx bin/korvalinx-classic bin/korvalinx-start bin/korvalinx-server bin/korvalinx-submit \
            libexec/korvalinx/korvalinx-replayer; do
    [ -x "$prefix/$file" ] || fail "$file is not installed as a program"
done
# /usr/games is the package's place for the programs, not an installation's.
[ ! -e "$prefix/games" ] || fail "games/ is installed: it belongs to the Debian package only"
for file in share/korvalinx/korvalin.ttl share/applications/korvalinx.desktop \
            share/applications/korvalinx-classic.desktop \
            share/metainfo/io.github.korvalinx.korvalinx.metainfo.xml \
            share/man/man6/korvalinx.6.gz share/man/man6/korvalinx-classic.6.gz share/man/man6/korvalinx-start.6.gz \
            share/man/man6/korvalinx-server.6.gz share/man/man6/korvalinx-submit.6.gz \
            share/doc/korvalinx/README.md share/doc/korvalinx/copyright share/doc/korvalinx/changelog.gz; do
    [ -f "$prefix/$file" ] || fail "$file is not installed"
done

# The icon: a PNG of the size its folder names, with an alpha channel
# (IHDR: width, height, bit depth 8, colour type 6).
for size in 16 22 24 32 48 64 128 256; do
    icon="$prefix/share/icons/hicolor/${size}x${size}/apps/korvalinx.png"
    [ -f "$icon" ] || fail "no ${size}x${size} icon"
    header=$(od -An -tu1 -j16 -N10 "$icon" | tr -s ' ' | sed 's/^ //')
    expected="0 0 $((size / 256)) $((size % 256)) 0 0 $((size / 256)) $((size % 256)) 8 6"
    [ "$header" = "$expected" ] || fail "the ${size}x${size} icon is not ${size}x${size} RGBA: IHDR $header"
done

# The desktop entries start the installed starter by its full path, quoted
# because of the blank.
for game in korvalinx korvalinx-classic; do
    entry="$prefix/share/applications/$game.desktop"
    grep -qx "Exec=\"$prefix/bin/korvalinx-start\" $game" "$entry" ||
        fail "$entry does not start $game through the installed starter: $(grep '^Exec=' "$entry")"
    grep -q '^Icon=korvalinx$' "$entry" || fail "$entry names no icon"
    desktop-file-validate "$entry" || fail "$entry is not a valid desktop entry"
done

# The starter, as the desktop runs it: the Exec line's words (this one needs
# no unescaping beyond the shell's quotes) with the PATH of a session that
# does not hold the prefix; the game runs in the per-user data folder.
export HOME="$work/home" XDG_DATA_HOME="$work/data"
mkdir -p "$HOME" "$work/elsewhere" "$XDG_DATA_HOME/korvalinx"
# The script is read from the folder the game runs in.
echo "at 1 shot menu.png" > "$XDG_DATA_HOME/korvalinx/menu.txt"
exec_line=$(sed -n 's/^Exec=//p' "$prefix/share/applications/korvalinx.desktop")
(cd "$work/elsewhere" && eval "PATH=/usr/bin:/bin $exec_line --headless menu.txt") ||
    fail "the desktop entry's Exec line did not run the game"
[ -f "$XDG_DATA_HOME/korvalinx/korvalin.ttl" ] || fail "the title picture was not put into the per-user folder"
[ -f "$XDG_DATA_HOME/korvalinx/menu.png" ] || fail "the game did not run in the per-user folder"
[ ! -e "$work/elsewhere/menu.png" ] || fail "the game ran in the folder it was started from"
cmp -s "$XDG_DATA_HOME/korvalinx/korvalin.ttl" "$prefix/share/korvalinx/korvalin.ttl" || fail "the picture differs"

# A picture already there under a DOS name is the picture: no second copy.
rm "$XDG_DATA_HOME/korvalinx/korvalin.ttl"
echo "made on a DOS disk" > "$XDG_DATA_HOME/korvalinx/KORVALIN.TTL"
"$prefix/bin/korvalinx-start" korvalinx --version >/dev/null || fail "the starter did not start the game"
[ ! -e "$XDG_DATA_HOME/korvalinx/korvalin.ttl" ] || fail "the starter copied the picture beside KORVALIN.TTL"

# Without XDG_DATA_HOME the folder is under ~/.local/share.
unset XDG_DATA_HOME
"$prefix/bin/korvalinx-start" korvalinx-classic --version >/dev/null || fail "the classic game did not start"
[ -d "$HOME/.local/share/korvalinx" ] || fail "no per-user folder under ~/.local/share"
[ -f "$HOME/.local/share/korvalinx/korvalin.ttl" ] || fail "no title picture in ~/.local/share/korvalinx"
"$prefix/bin/korvalinx-start" tetris 2>/dev/null && fail "an unknown game was started"
# The installed server forks its replays from the installed replayer.
mkfifo "$work/server.out"
"$prefix/bin/korvalinx-server" --listen 127.0.0.1:0 --database "$work/world.db" --replay-workers 1 \
    >"$work/server.out" 2>"$work/server.err" &
server=$!
read -r line <"$work/server.out" || true
zygote_program=
for process in /proc/[0-9]*; do
    [ "$(sed 's/.*) //' "$process/stat" 2>/dev/null | cut -d' ' -f2)" = "$server" ] &&
        zygote_program=$(readlink "$process/exe" 2>/dev/null || true)
done
kill "$server"
wait "$server" || true
case "$line" in *http://127.0.0.1:*) ;; *) fail "the installed server did not start: $line $(cat "$work/server.err")" ;; esac
[ "$zygote_program" = "$prefix/libexec/korvalinx/korvalinx-replayer" ] ||
    fail "the installed server's replays fork from ${zygote_program:-nothing}, not the installed replayer"
grep -q "not installed" "$work/server.err" && fail "the installed server did not find its replayer"
echo "installed layout is complete"
