#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The per-user folder where the games keep their tables, for `make play` and
# `make clean`: the same folder as korvalinx-start gives the installed games,
# so a table is the same whichever way a game is started, and a build folder
# never holds one.
#
#   player-folder.sh play BUILD_DIR GAME [OPTION]...   run GAME of BUILD_DIR there
#   player-folder.sh rescue BUILD_DIR...               move tables out of BUILD_DIR/play
#
# Earlier builds ran `make play` in BUILD_DIR/play and kept the tables there;
# rescue moves them into the per-user folder before a build folder is deleted.
# A table that the per-user folder has already is put beside it in a folder of
# its own, so neither is lost.
set -eu
folder="${XDG_DATA_HOME:-$HOME/.local/share}/korvalinx"

lower() { printf '%s' "$1" | tr '[:upper:]' '[:lower:]'; }

# The file of the per-user folder that the games take for NAME (they match
# names whatever their case), or nothing.
file_in_folder() {
    for file in "$folder"/*; do
        [ -f "$file" ] || continue
        if [ "$(lower "$(basename "$file")")" = "$1" ]; then
            printf '%s' "$file"
            return 0
        fi
    done
    return 0
}

rescue() {
    old="$1/play"
    [ -d "$old" ] || return 0
    for table in "$old"/*; do
        [ -f "$table" ] || continue
        name=$(basename "$table")
        case "$(lower "$name")" in korvalin.bst|korva.bst) ;; *) continue ;; esac
        mkdir -p "$folder"
        if [ -z "$(file_in_folder "$(lower "$name")")" ]; then
            mv "$table" "$folder/$name"
            echo "Moved $table to $folder/, where the games keep their tables now." >&2
        else
            kept="$folder/from-$(basename "$1")-$(date +%Y%m%d-%H%M%S)"
            mkdir -p "$kept"
            mv "$table" "$kept/$name"
            echo "Moved $table to $kept/: $folder has a table of that name already." >&2
        fi
    done
}

command=${1:-}
case "$command" in
    play)
        [ $# -ge 3 ] || { echo "usage: player-folder.sh play BUILD_DIR GAME [OPTION]..." >&2; exit 2; }
        build=$(cd "$2" && pwd)
        game=$3
        shift 3
        rescue "$build"
        mkdir -p "$folder"
        if [ -z "$(file_in_folder korvalin.ttl)" ] && [ -f "$build/play/korvalin.ttl" ]; then
            cp "$build/play/korvalin.ttl" "$folder/korvalin.ttl"
        fi
        echo "$game plays in $folder (its tables are kept there)"
        cd "$folder"
        exec "$build/$game" "$@"
        ;;
    rescue)
        shift
        for build in "$@"; do rescue "$build"; done
        ;;
    *)
        echo "usage: player-folder.sh play BUILD_DIR GAME [OPTION]... | rescue BUILD_DIR..." >&2
        exit 2
        ;;
esac
