#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# `make serve`: the web edition and the world table's server on one site, so
# that the page and the API share an origin. The table is kept in the
# per-user folder, beside the games' own tables.
#
#   serve-world.sh BUILD_DIR WEB_BUILD PORT HOST
set -eu
build=$1
web=$2
port=${3:-8080}
host=${4:-127.0.0.1}
folder="${XDG_DATA_HOME:-$HOME/.local/share}/korvalinx"
mkdir -p "$folder"
shown=$host
case "$host" in 127.0.0.1|localhost) shown=localhost ;; 0.0.0.0) shown="this machine's address" ;; esac
echo "Korva Linx is served at http://$shown:$port/ and its world table at http://$shown:$port/world"
echo "(runs kept in $folder/world.db; Ctrl+C ends)"
exec "$build/server/korvalinx-server" --database "$folder/world.db" --web-root "$web" --listen "$host:$port"
