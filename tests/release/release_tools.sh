#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The pieces of `make release` that decide whether it may run and whether two
# runs agree, each on a small fixture (the whole release takes minutes; `make
# release-check` runs it):
# - zip-tree.sh gives the same bytes for the same files, whatever their
#   dates, the umask, the order they were written in, the folder or the time
#   zone: entries sorted, dated SOURCE_DATE_EPOCH, modes 644/755, no extra
#   fields;
# - release.sh refuses a version without a changelog entry, a checkout with
#   changes, and a folder that is no checkout, before it touches anything;
# - manifests.sh writes the names and checksums of the files it is given;
# - release-check.sh passes two builds that agree and names the first
#   artifact that differs when they do not;
# - spdx-lines.sh adds each file's licence line in the comment of its kind,
#   after a line that must stay first, and its check then passes; it names a
#   file of a kind it does not know, and one that only quotes the line.
#
#   release_tools.sh SOURCE_DIR
set -eu
source_dir=$(cd "$1" && pwd)
tools="$source_dir/tools/release"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in zip unzip zipinfo git sha256sum; do
    command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is missing (make deps-test)"; exit 77; }
done
epoch=1798898283

# ---- zip-tree.sh --------------------------------------------------------------
# The same files made two ways.
mkdir -p "$work/one/site/pictures" "$work/two/a/deeper/site"
printf 'page\n' >"$work/one/site/index.html"
printf 'png' >"$work/one/site/pictures/card.png"
printf 'tool\n' >"$work/one/site/run.sh" && chmod 700 "$work/one/site/run.sh"
(
    cd "$work/two/a/deeper/site"
    umask 077
    printf 'tool\n' >run.sh && chmod 755 run.sh
    mkdir pictures && printf 'png' >pictures/card.png
    touch -d '2001-02-03 04:05:06' pictures pictures/card.png
    printf 'page\n' >index.html
)
SOURCE_DATE_EPOCH=$epoch TZ=UTC sh "$tools/zip-tree.sh" "$work/one/site" "$work/one.zip"
(cd "$work" && SOURCE_DATE_EPOCH=$epoch TZ=Asia/Tokyo sh "$tools/zip-tree.sh" two/a/deeper/site two.zip)
cmp -s "$work/one.zip" "$work/two.zip" || fail "zip-tree.sh packed the same files into different bytes"
names=$(unzip -Z1 "$work/one.zip" | tr '\n' ' ')
[ "$names" = "site/ site/index.html site/pictures/ site/pictures/card.png site/run.sh " ] ||
    fail "the entries are not the folder's, sorted by name: $names"
# Dates are in whole local seconds of two: 2027-01-02 13:58:03 UTC is stored as :04.
listing=$(unzip -Z -T "$work/one.zip" | sed -n '/^[d-]/p' | awk '{print $1, $7, $NF}' | tr '\n' ';')
[ "$listing" = "drwxr-xr-x 20270102.135804 site/;-rw-r--r-- 20270102.135804 site/index.html;drwxr-xr-x 20270102.135804 site/pictures/;-rw-r--r-- 20270102.135804 site/pictures/card.png;-rwxr-xr-x 20270102.135804 site/run.sh;" ] ||
    fail "modes and dates are not the fixed ones: $listing"
zipinfo -v "$work/one.zip" | grep 'length of extra field' | grep -vq ' 0 bytes' &&
    fail "an entry has an extra field (an owner or a second time stamp)"
if (unset SOURCE_DATE_EPOCH; sh "$tools/zip-tree.sh" "$work/one/site" "$work/three.zip") 2>/dev/null; then
    fail "zip-tree.sh packed without SOURCE_DATE_EPOCH"
fi

# ---- release.sh refuses before it touches anything ---------------------------------
checkout="$work/checkout"
mkdir -p "$checkout/data/package" "$checkout/data/metainfo"
cat >"$checkout/CMakeLists.txt" <<'EOF'
project(korvalinx VERSION 1.1.0 HOMEPAGE_URL "https://example.org/korvalinx" LANGUAGES CXX)
set(KL_COPYRIGHT "2026 The Korva Linx developers")
EOF
printf '  <summary>Two games</summary>\n' >"$checkout/data/metainfo/io.github.korvalinx.korvalinx.metainfo.xml.in"
cat >"$checkout/data/package/changelog" <<'EOF'
korvalinx (1.0.0) unstable; urgency=medium

  * First package.

 -- The Korva Linx developers <korvalinx@example.org>  Wed, 23 Dec 2026 12:00:00 +0000
EOF
git -C "$checkout" init -q
git -C "$checkout" add -A
git -C "$checkout" -c user.name=Test -c user.email=test@example.org commit -qm "A version without its entry"
mkdir "$work/dist" && echo "an earlier release" >"$work/dist/kept"
# refuses WHY: release.sh in the checkout ends with status 1, says WHY, and
# leaves the folders as they were.
refuses() {
    status=0
    (cd "$checkout" && sh "$tools/release.sh" "$work/build-dist" "$work/dist") >"$work/out" 2>&1 || status=$?
    [ "$status" -eq 1 ] || fail "release.sh ended with status $status, not 1, for $1: $(cat "$work/out")"
    grep -q "$1" "$work/out" || fail "release.sh did not say '$1': $(cat "$work/out")"
    [ ! -e "$work/build-dist" ] && [ "$(cat "$work/dist/kept")" = "an earlier release" ] ||
        fail "release.sh touched its folders before refusing ($1)"
}
refuses "no entry for version 1.1.0"
# An entry below the newest is none: the changelog's newest names the release.
sed -i 's/1\.0\.0/1.1.0/' "$checkout/data/package/changelog"
printf 'korvalinx (1.2.0) unstable; urgency=medium\n\n  * Later.\n\n -- A <a@example.org>  Thu, 24 Dec 2026 12:00:00 +0000\n\n' |
    cat - "$checkout/data/package/changelog" >"$work/changelog" && mv "$work/changelog" "$checkout/data/package/changelog"
refuses "no entry for version 1.1.0 on top (its newest is 1.2.0)"
sed -i '1,6d' "$checkout/data/package/changelog"
head -n 1 "$checkout/data/package/changelog" | grep -q '^korvalinx (1.1.0) ' || fail "the fixture's changelog is wrong"
# Now the changelog has the entry but is not committed.
refuses "changes that are not committed"
rm -rf "$checkout/.git"
refuses "not in a git checkout"

# ---- manifests.sh --------------------------------------------------------------
mkdir -p "$work/manifests"
printf 'installer' >"$work/manifests/korvalinx-1.1.0-win64-setup.exe"
printf 'zip' >"$work/manifests/korvalinx-1.1.0-win64.zip"
sh "$tools/manifests.sh" "$work/manifests" 1.1.0 "https://example.org/files/v1.1.0" "https://example.org/korvalinx" \
    "2026 The Korva Linx developers" "Two games: dodge what falls"
setup_sum=$(sha256sum "$work/manifests/korvalinx-1.1.0-win64-setup.exe" | cut -d' ' -f1 | tr a-f A-F)
zip_sum=$(sha256sum "$work/manifests/korvalinx-1.1.0-win64.zip" | cut -d' ' -f1)
winget="$work/manifests/winget/manifests/k/KorvaLinx/KorvaLinx/1.1.0"
for file in KorvaLinx.KorvaLinx.yaml KorvaLinx.KorvaLinx.installer.yaml KorvaLinx.KorvaLinx.locale.en-US.yaml; do
    [ -f "$winget/$file" ] || fail "no winget manifest $file"
    grep -qx 'PackageVersion: 1.1.0' "$winget/$file" || fail "$file names another version"
done
installer="$winget/KorvaLinx.KorvaLinx.installer.yaml"
grep -qx "  InstallerUrl: 'https://example.org/files/v1.1.0/korvalinx-1.1.0-win64-setup.exe'" "$installer" ||
    fail "the winget installer's URL: $(grep InstallerUrl "$installer")"
grep -qx "  InstallerSha256: $setup_sum" "$installer" || fail "the winget installer's sum: $(grep Sha256 "$installer")"
grep -qx "ShortDescription: 'Two games: dodge what falls'" "$winget/KorvaLinx.KorvaLinx.locale.en-US.yaml" ||
    fail "the winget description is not quoted whole"
if command -v python3 >/dev/null 2>&1; then
    scoop=$(python3 -c '
import json, sys
m = json.load(open(sys.argv[1]))
a = m["architecture"]["64bit"]
print(m["version"], a["url"], a["hash"], a["extract_dir"], " ".join(m["bin"]))' "$work/manifests/scoop/korvalinx.json") ||
        fail "the Scoop manifest is not JSON: $(cat "$work/manifests/scoop/korvalinx.json")"
    [ "$scoop" = "1.1.0 https://example.org/files/v1.1.0/korvalinx-1.1.0-win64.zip $zip_sum korvalinx-1.1.0-win64 korvalinx.exe korvalinx-classic.exe" ] ||
        fail "the Scoop manifest says: $scoop"
fi
rm "$work/manifests/korvalinx-1.1.0-win64.zip"
sh "$tools/manifests.sh" "$work/manifests" 1.1.0 u h c s 2>/dev/null && fail "manifests.sh wrote manifests for a file that is missing"

# ---- release-check.sh ------------------------------------------------------------
# A stand-in for release.sh beside a copy of release-check.sh: it makes two
# artifacts, the second run with CHANGED's name holding other bytes.
mkdir -p "$work/check/tools"
cp "$tools/release-check.sh" "$work/check/tools/"
cat >"$work/check/tools/release.sh" <<'EOF'
set -eu
mkdir -p "$2/scoop" "$1/zip/korvalinx-web"
echo "the page" >"$1/zip/korvalinx-web/index.html"
case "$2" in */second/*) [ -z "$CHANGED" ] || echo "another page" >"$1/zip/korvalinx-web/$CHANGED" ;; esac
chmod -R u=rwX,go=rX "$1/zip"
find "$1/zip" -exec touch -d @1798898283 {} +
(cd "$1/zip" && TZ=UTC zip -X -q -r "$2/korvalinx-web.zip" korvalinx-web)
echo "a package" >"$2/korvalinx.deb"
(cd "$2" && sha256sum korvalinx-web.zip korvalinx.deb >SHA256SUMS)
echo "{}" >"$2/scoop/korvalinx.json"
EOF
find "$work/check" -exec touch -d @$epoch {} +
CHANGED="" sh "$work/check/tools/release-check.sh" "$work/check/same" >"$work/out" 2>&1 ||
    fail "release-check.sh failed two builds that agree: $(cat "$work/out")"
grep -q "the two builds are the same" "$work/out" || fail "release-check.sh did not say the builds agree"
status=0
CHANGED=index.html sh "$work/check/tools/release-check.sh" "$work/check/differ" >"$work/out" 2>&1 || status=$?
[ "$status" -eq 1 ] || fail "release-check.sh ended with status $status for builds that differ"
grep -q "^release-check: korvalinx-web.zip differs" "$work/out" ||
    fail "release-check.sh did not name the artifact that differs first: $(cat "$work/out")"
grep -q "index.html differ" "$work/out" || fail "release-check.sh did not say which file inside differs: $(cat "$work/out")"
# ---- spdx-lines.sh ----------------------------------------------------------------
lines="$work/lines"
mkdir -p "$lines/tools" "$lines/host/pc" "$lines/data/man" "$lines/docs"
cp "$source_dir/tools/spdx-lines.sh" "$lines/tools/"
printf '#!/bin/sh\necho "SPDX-License-Identifier: GPL-3.0-or-later"\n' >"$lines/tools/run.sh"
chmod 755 "$lines/tools/run.sh"
printf '<?xml version="1.0"?>\n<component/>\n' >"$lines/data/app.metainfo.xml.in"
printf '<!DOCTYPE html>\n<html></html>\n' >"$lines/page.html"
printf '.TH GAME 6\n' >"$lines/data/man/game.6.in"
printf 'body { margin: 0; }\n' >"$lines/page.css"
printf 'int kFont[1];\n' >"$lines/host/pc/rom_font_data.cpp"
printf '# Notes\n' >"$lines/docs/notes.md"
git -C "$lines" init -q
git -C "$lines" add -A
status=0
sh "$lines/tools/spdx-lines.sh" check "$lines" >"$work/out" 2>&1 || status=$?
[ "$status" -eq 1 ] && grep -q '^tools/run.sh: no line' "$work/out" ||
    fail "the check took a script that only quotes the line for one that has it ($status): $(cat "$work/out")"
sh "$lines/tools/spdx-lines.sh" add "$lines" >/dev/null
sh "$lines/tools/spdx-lines.sh" check "$lines" >"$work/out" 2>&1 || fail "the check fails after add: $(cat "$work/out")"
expect_top() {  # FILE LINES: the file's first lines, joined by |
    [ "$(head -n 3 "$lines/$1" | tr '\n' '|')" = "$2" ] || fail "$1 begins: $(head -n 3 "$lines/$1" | tr '\n' '|')"
}
gpl="SPDX-License-Identifier: GPL-3.0-or-later"
expect_top tools/run.sh "#!/bin/sh|# $gpl|echo \"$gpl\"|"
expect_top data/app.metainfo.xml.in "<?xml version=\"1.0\"?>|<!-- $gpl -->|<component/>|"
expect_top page.html "<!DOCTYPE html>|<!-- $gpl -->|<html></html>|"
expect_top data/man/game.6.in ".\\\" $gpl|.TH GAME 6|"
expect_top page.css "/* $gpl */|body { margin: 0; }|"
expect_top host/pc/rom_font_data.cpp "// SPDX-License-Identifier: CC-BY-SA-4.0|int kFont[1];|"
expect_top docs/notes.md "# Notes|"
[ -x "$lines/tools/run.sh" ] || fail "add lost a script's mode"
# Run again, it changes nothing.
(cd "$lines" && git add -A && git -c user.name=T -c user.email=t@example.org commit -qm lines)
sh "$lines/tools/spdx-lines.sh" add "$lines" >/dev/null
[ -z "$(git -C "$lines" status --porcelain)" ] || fail "a second add changed $(git -C "$lines" status --porcelain)"
printf 'x\n' >"$lines/thing.unknown"
git -C "$lines" add thing.unknown
sh "$lines/tools/spdx-lines.sh" check "$lines" >"$work/out" 2>&1 && fail "the check passed a file of a kind it does not know"
grep -q "^thing.unknown: of a kind tools/spdx-lines.sh does not know" "$work/out" ||
    fail "the check did not name the file of an unknown kind: $(cat "$work/out")"
echo "the release's tools refuse, pack, compare and label as they should"
