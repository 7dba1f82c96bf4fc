#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Packs the folder DIR into ZIP, the same bytes whatever the dates of its
# files, their owner, the umask or the order they were written in: the
# entries in the order of their names (C locale), each dated
# SOURCE_DATE_EPOCH (in UTC, as a ZIP's dates have no zone), folders and
# programs 755 and other files 644, and no extra fields (no owner, no second
# time stamp). The ZIP holds DIR's own name as its top folder.
#
#   SOURCE_DATE_EPOCH=SECONDS zip-tree.sh DIR ZIP
set -eu
[ $# -eq 2 ] || { echo "usage: SOURCE_DATE_EPOCH=SECONDS $0 DIR ZIP" >&2; exit 2; }
: "${SOURCE_DATE_EPOCH:?SOURCE_DATE_EPOCH must give the date of every entry}"
command -v zip >/dev/null 2>&1 || { echo "$0: zip is missing (apt-get install zip)" >&2; exit 1; }
dir=$(cd "$1" && pwd)
case "$2" in
    /*) zip=$2 ;;
    *) zip=$(pwd)/$2 ;;
esac
find "$dir" -type d -exec chmod 755 {} +
find "$dir" -type f -perm /111 -exec chmod 755 {} +
find "$dir" -type f ! -perm /111 -exec chmod 644 {} +
find "$dir" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
rm -f "$zip"
cd "$(dirname "$dir")"
find "$(basename "$dir")" | LC_ALL=C sort | TZ=UTC zip -X -9 -q -@ "$zip"
