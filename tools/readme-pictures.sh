#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Draws the README's pictures of both games: headless shots of the programs
# in BUILD_DIR, written as they come (320x200, or 640x400 for a text screen)
# into OUT_DIR (default docs/pictures of the source tree). tests/docs/
# fails when the committed pictures are no longer what the build draws; run
# this then, look at the pictures, and commit them.
#
#   tools/readme-pictures.sh BUILD_DIR [OUT_DIR]
set -eu
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
out=${2:-$source_dir/docs/pictures}
mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shoot GAME SCRIPT: runs SCRIPT (from standard input) in a fresh folder
# with the title picture beside the game, as a player's folder has it.
shoot() {
    rm -rf "$work/folder"
    mkdir "$work/folder"
    cp "$build/play/korvalin.ttl" "$work/folder/"
    cat >"$work/folder/pictures.txt"
    (cd "$work/folder" && "$build/$1" --headless pictures.txt) ||
        { echo "readme-pictures.sh: $1 failed on its script" >&2; exit 1; }
    for shot in "$work/folder"/*.png; do cp "$shot" "$out/"; done
}

# korvalinx: the menu, then a run a second after its start.
shoot korvalinx <<'SCRIPT'
start 20:15:00
at 3 shot korvalinx-menu.png
at 3.5 key Enter
at 5 shot korvalinx-run.png
SCRIPT

# korvalinx-classic: the intro text screen, then a run steered to the right.
shoot korvalinx-classic <<'SCRIPT'
start 20:15:00
at 1 shot classic-intro.png
at 1.2 key Enter
at 1.5 mouse 420
at 3.2 shot classic-run.png
SCRIPT
