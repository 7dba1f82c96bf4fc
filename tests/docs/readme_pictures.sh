#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The README's pictures in docs/pictures are what the build draws: each is
# drawn again by tools/readme-pictures.sh and must be the same file, byte for
# byte. When a change of the games alters them on purpose, run that script
# and commit the new pictures.
#
#   readme_pictures.sh SOURCE_DIR BUILD_DIR
set -eu
source_dir=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

sh "$source_dir/tools/readme-pictures.sh" "$build" "$work" || fail "the pictures could not be drawn"
committed=$(cd "$source_dir/docs/pictures" && ls *.png)
drawn=$(cd "$work" && ls *.png)
[ "$committed" = "$drawn" ] || fail "docs/pictures holds $(echo $committed); the script draws $(echo $drawn)"
for picture in $drawn; do
    cmp -s "$work/$picture" "$source_dir/docs/pictures/$picture" ||
        fail "docs/pictures/$picture is not what the build draws now; run tools/readme-pictures.sh $build"
done
echo "the README's pictures are what the build draws"
