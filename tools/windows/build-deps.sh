#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds SDL2 and libpng for 64-bit Windows from Debian's source packages into
# CACHE (a folder of the Windows build): MinGW-w64 packages neither. apt-get
# reads a sources list of CACHE's own, made from the machine's Debian sources
# with Types: deb-src, so the machine's apt set-up is left as it is. A cache
# that holds both libraries already is used as it is.
#
#   build-deps.sh CACHE TOOLCHAIN_FILE
set -eu
cache=$1
toolchain=$2
prefix="$cache/prefix"
[ -f "$prefix/.complete" ] && exit 0

jobs=${JOBS:-4}
apt_dir="$cache/apt"
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$cache/src"

# Every deb822 stanza of the machine's Debian sources, as deb-src.
: >"$apt_dir/sources.list.d/debian-src.sources"
for list in /etc/apt/sources.list.d/*.sources; do
    [ -f "$list" ] || continue
    grep -q 'debian' "$list" || continue
    sed -e 's/^Types:.*/Types: deb-src/' "$list" >>"$apt_dir/sources.list.d/debian-src.sources"
    echo >>"$apt_dir/sources.list.d/debian-src.sources"
done
# One-line lists too (older machines).
if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb \(.*debian.*\)/deb-src \1/p' /etc/apt/sources.list >"$apt_dir/sources.list.d/debian-src.list"
fi
apt_options="-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts=$apt_dir/sources.list.d
             -o Dir::State::Lists=$apt_dir/lists -o Dir::Cache=$apt_dir/cache -o APT::Sandbox::User=root"
# shellcheck disable=SC2086
apt-get $apt_options -q update >"$cache/apt-update.log" 2>&1 || { cat "$cache/apt-update.log" >&2; exit 1; }
cd "$cache/src"
# shellcheck disable=SC2086
apt-get $apt_options -q source --download-only libsdl2 libpng1.6 >"$cache/apt-source.log" 2>&1 ||
    { cat "$cache/apt-source.log" >&2; exit 1; }
rm -rf sdl2 libpng
dpkg-source -x libsdl2_*.dsc sdl2 >/dev/null
dpkg-source -x libpng1.6_*.dsc libpng >/dev/null

# Static libraries: the programs are two .exe files and need no DLL beside
# them. zlib is MinGW's own package. The sources' folder stays out of them
# (SDL names its files in messages), so that they are the same wherever built.
map="-ffile-prefix-map=$cache/src/="
cmake -S sdl2 -B sdl2-build -G "Unix Makefiles" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_C_FLAGS="$map" \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF >"$cache/sdl2-configure.log"
cmake --build sdl2-build -j "$jobs" >"$cache/sdl2-build.log"
cmake --install sdl2-build >/dev/null
cmake -S libpng -B libpng-build -G "Unix Makefiles" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_C_FLAGS="$map" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF >"$cache/libpng-configure.log"
cmake --build libpng-build -j "$jobs" >"$cache/libpng-build.log"
cmake --install libpng-build >/dev/null
# The licences go with the programs.
mkdir -p "$prefix/licenses"
cp sdl2/LICENSE.txt "$prefix/licenses/SDL2.txt"
cp libpng/LICENSE "$prefix/licenses/libpng.txt"
touch "$prefix/.complete"
