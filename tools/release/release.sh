#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# `make release`: every edition of the commit checked out, built from that
# commit's source archive (not from the working tree) in WORK, into DIST:
#
#   korvalinx-VERSION.tar.gz               the source archive (git archive)
#   korvalinx_VERSION_ARCH.deb             the Debian package
#   korvalinx-VERSION-win64.zip            the Windows programs, to run from any folder
#   korvalinx-VERSION-win64-setup.exe      the Windows installer
#   korvalinx-VERSION-web.zip              the web edition: the static site
#   SHA256SUMS                             the checksums of the five
#   winget/, scoop/                        manifests for those indexes, made from the names and sums
#
# The same commit gives the same bytes in every artifact, in any folder and
# at any time: SOURCE_DATE_EPOCH is the commit's date, and nothing of WORK
# reaches the programs (docs/releasing.md).
#
#   release.sh WORK DIST
#
# JOBS: parallel jobs (default: the processors). KL_WINDOWS_DEPS: a folder
# holding SDL2 and libpng built for Windows (tools/windows/build-deps.sh), to
# copy instead of building them again. RELEASE_URL: where the files will be
# downloaded from, for the manifests (default: the home page's release of
# this version).
set -eu
die() { echo "release: $*" >&2; exit 1; }
[ $# -eq 2 ] || { echo "usage: $0 WORK DIST" >&2; exit 2; }

root=$(git rev-parse --show-toplevel 2>/dev/null) || die "not in a git checkout: a release is made of a commit"
absolute() { case "$1" in /*) echo "$1" ;; *) echo "$(pwd)/$1" ;; esac; }
work=$(absolute "$1")
dist=$(absolute "$2")
cd "$root"
case "$work/" in
    "$root/"|/) die "WORK may not be the checkout or /: it is emptied" ;;
esac
case "$dist/" in
    "$root/"|/) die "DIST may not be the checkout or /: it is emptied" ;;
esac
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

# ---- What is released --------------------------------------------------------
# The version, the home page and the copyright line, from the one place that
# gives them to every edition.
project_line=$(grep -m1 '^project(korvalinx ' CMakeLists.txt) || die "CMakeLists.txt names no project korvalinx"
version=$(echo "$project_line" | sed -n 's/.* VERSION \([0-9][0-9.]*\) .*/\1/p')
homepage=$(echo "$project_line" | sed -n 's/.* HOMEPAGE_URL "\([^"]*\)".*/\1/p')
copyright=$(sed -n 's/^set(KL_COPYRIGHT "\(.*\)")$/\1/p' CMakeLists.txt)
[ -n "$version" ] && [ -n "$homepage" ] && [ -n "$copyright" ] ||
    die "CMakeLists.txt does not give the version, the home page and KL_COPYRIGHT"
summary=$(sed -n 's|^ *<summary>\(.*\)</summary>$|\1|p' data/metainfo/io.github.korvalinx.korvalinx.metainfo.xml.in)
newest=$(sed -n '1s/^korvalinx (\([^)]*\)) .*/\1/p' data/package/changelog)
[ "$newest" = "$version" ] ||
    die "data/package/changelog has no entry for version $version on top (its newest is ${newest:-none}): add one first (docs/releasing.md)"
[ -z "$(git status --porcelain --untracked-files=no)" ] ||
    die "the checkout has changes that are not committed: a release is built from a commit, so commit them first"
commit=$(git rev-parse HEAD)
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct "$commit")
export SOURCE_DATE_EPOCH
# Nothing of this machine's settings in the artifacts.
export TZ=UTC LC_ALL=C.UTF-8
umask 022
name=korvalinx-$version
arch=$(dpkg --print-architecture)
url=${RELEASE_URL:-$homepage/releases/download/v$version}
echo "Releasing korvalinx $version of $(git log -1 --format='%h, %cd' --date=iso-strict "$commit") into $dist/"

rm -rf "$work" "$dist"
mkdir -p "$work/logs" "$dist"
# step NAME COMMAND...: runs COMMAND with its output in WORK/logs/NAME.log,
# shown when it fails.
step() {
    log="$work/logs/$1.log"
    shift
    "$@" >>"$log" 2>&1 || { tail -n 40 "$log" >&2; die "failed: $* (the whole log: $log)"; }
}

# ---- The source archive -------------------------------------------------------
echo "  the source archive"
git archive --format=tar --prefix="$name/" "$commit" | gzip -9n >"$work/$name.tar.gz"
mkdir "$work/src"
tar -xzf "$work/$name.tar.gz" -C "$work/src"
src="$work/src/$name"

# ---- The Debian package -------------------------------------------------------
echo "  the Debian package"
step native cmake -S "$src" -B "$work/native" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKL_TESTS=OFF -DKL_BENCH=OFF
step native cmake --build "$work/native" -j "$jobs"
step native sh -c 'cd "$1" && cpack' sh "$work/native"
deb="$work/native/korvalinx_${version}_$arch.deb"

# ---- The web edition ----------------------------------------------------------
# The site is what the service worker keeps, and the worker itself.
echo "  the web edition"
step web emcmake cmake -S "$src" -B "$work/web" -DCMAKE_BUILD_TYPE=Release
step web cmake --build "$work/web" -j "$jobs"
site="$work/site/$name-web"
mkdir -p "$site"
files=$(sed -n 's/^var FILES = \[\(.*\)\];$/\1/p' "$work/web/service_worker.js" | tr ',' '\n' |
        sed "s/^ *'//; s/'\$//" | grep -v '^\./$')
[ -n "$files" ] || die "the service worker lists no files"
for file in $files service_worker.js; do
    cp "$work/web/$file" "$site/$file"
done
sh "$src/tools/release/zip-tree.sh" "$site" "$work/$name-web.zip"

# ---- The Windows edition --------------------------------------------------------
echo "  the Windows edition"
mkdir -p "$work/windows"
if [ -n "${KL_WINDOWS_DEPS:-}" ]; then
    [ -f "$KL_WINDOWS_DEPS/prefix/.complete" ] || die "KL_WINDOWS_DEPS=$KL_WINDOWS_DEPS holds no complete build of SDL2 and libpng"
    cp -a "$KL_WINDOWS_DEPS" "$work/windows/deps"
fi
step windows env JOBS="$jobs" sh "$src/tools/windows/build-deps.sh" "$work/windows/deps" "$src/cmake/windows-toolchain.cmake"
step windows cmake -S "$src" -B "$work/windows" -DCMAKE_TOOLCHAIN_FILE="$src/cmake/windows-toolchain.cmake" \
    -DKL_WINDOWS_PREFIX="$work/windows/deps/prefix" -DCMAKE_BUILD_TYPE=Release -DKL_TESTS=OFF
step windows env KL_WINEPREFIX="$work/windows/wine" cmake --build "$work/windows" -j "$jobs"

# ---- Each artifact carries this version, and none the build's folders ------------
echo "  checking the artifacts"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || die "the package's version is $(dpkg-deb -f "$deb" Version)"
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/metainfo/io.github.korvalinx.korvalinx.metainfo.xml |
    grep -q "<release version=\"$version\"" || die "the package's AppStream metadata names no release $version"
native_programs="korvalinx korvalinx-classic server/korvalinx-server submit/korvalinx-submit"
for program in $native_programs; do
    said=$("$work/native/$program" --version | head -n 1)
    [ "$said" = "${program#*/} $version" ] || die "$program --version says '$said'"
done
# Windows gives versions as four numbers (1.0.0.0).
quad=$(echo "$version.0.0.0" | cut -d. -f1-4)
for program in korvalinx korvalinx-classic; do
    strings -e l "$work/windows/$name-win64/$program.exe" | grep -qx "$version" ||
        die "the version information of $program.exe does not name $version"
    grep -aq "<assemblyIdentity [^>]*version=\"$quad\"" "$work/windows/$name-win64/$program.exe" ||
        die "the manifest of $program.exe does not name version $quad"
done
strings -e l "$work/windows/$name-win64-setup.exe" | grep -qx "$version" ||
    die "the version information of the installer does not name $version"
for page in index.html korvalinx.html korvalinx-classic.html; do
    grep -q "Korva Linx $version " "$site/$page" || die "the web page $page does not name version $version"
done
for program in $(for native in $native_programs; do echo "$work/native/$native"; done) "$site/korvalinx.wasm" \
               "$site/korvalinx-classic.wasm" "$site/korvalinx.js" "$site/korvalinx-classic.js" \
               "$work/windows/$name-win64/korvalinx.exe" "$work/windows/$name-win64/korvalinx-classic.exe"; do
    for folder in "$work" "$root"; do
        ! grep -aqF "$folder" "$program" || die "$program holds the build's folder $folder"
    done
    # (Nor that of a library built elsewhere: only the system's own headers
    # may be named by their full path.)
    source=$(grep -aoE '[A-Za-z0-9_.+/-]+\.(c|cc|cpp|h|hpp)([^A-Za-z0-9_.+/-]|$)' "$program" |
             grep -a '^/[A-Za-z]' | grep -av '^/usr/' | head -n 1) || true
    [ -z "$source" ] || die "$program names a source file by its full path: $source" \
        "(Windows libraries built before their folder was kept out? rm -rf build-windows/deps; make windows)"
done

# ---- Into DIST ------------------------------------------------------------------
cp "$work/$name.tar.gz" "$deb" "$work/$name-web.zip" "$work/windows/$name-win64.zip" \
   "$work/windows/$name-win64-setup.exe" "$dist/"
(cd "$dist" && ls | LC_ALL=C sort | xargs sha256sum) >"$work/SHA256SUMS"
mv "$work/SHA256SUMS" "$dist/SHA256SUMS"
sh "$src/tools/release/manifests.sh" "$dist" "$version" "$url" "$homepage" "$copyright" "$summary"
echo "Released korvalinx $version:"
sed 's/^/  /' "$dist/SHA256SUMS"
