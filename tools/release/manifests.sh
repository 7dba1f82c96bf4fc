#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The manifests to hand to winget and Scoop for the Windows edition in DIST,
# made from its files' names and checksums: nothing is published from here.
#
#   DIST/winget/manifests/k/KorvaLinx/KorvaLinx/VERSION/   the installer, per user
#   DIST/scoop/korvalinx.json                             the ZIP
#
#   manifests.sh DIST VERSION URL HOMEPAGE COPYRIGHT SUMMARY
#
# URL is the folder the files will be downloaded from. The Start-menu entries
# Scoop makes start the games in %APPDATA%\korvalinx, as the installer's do:
# the tables stay there when Scoop replaces the app's folder on an update.
set -eu
[ $# -eq 6 ] || { echo "usage: $0 DIST VERSION URL HOMEPAGE COPYRIGHT SUMMARY" >&2; exit 2; }
dist=$1 version=$2 url=$3 homepage=$4 copyright=$5 summary=$6
setup=korvalinx-$version-win64-setup.exe
zip=korvalinx-$version-win64.zip
licence="GPL-3.0-or-later AND CC-BY-SA-4.0"
sum() {
    [ -f "$dist/$1" ] || { echo "$0: no $1 in $dist" >&2; exit 1; }
    sha256sum "$dist/$1" | cut -d' ' -f1
}
setup_sum=$(sum "$setup")
zip_sum=$(sum "$zip")
# A YAML string in single quotes, and a JSON one in double quotes.
yaml() { printf "'%s'" "$(printf '%s' "$1" | sed "s/'/''/g")"; }
json() { printf '"%s"' "$(printf '%s' "$1" | sed 's/\\/\\\\/g; s/"/\\"/g')"; }

id=KorvaLinx.KorvaLinx
winget="$dist/winget/manifests/k/KorvaLinx/KorvaLinx/$version"
mkdir -p "$winget"
header="# Made by make release from $setup; for the winget-pkgs repository.
PackageIdentifier: $id
PackageVersion: $version"
footer="ManifestVersion: 1.6.0"
cat >"$winget/$id.yaml" <<EOF
$header
DefaultLocale: en-US
ManifestType: version
$footer
EOF
# ProductCode: the key of the installer's entry in the list of apps.
cat >"$winget/$id.installer.yaml" <<EOF
$header
InstallerType: nullsoft
Scope: user
InstallModes:
- interactive
- silent
UpgradeBehavior: install
ProductCode: korvalinx
Installers:
- Architecture: x64
  InstallerUrl: $(yaml "$url/$setup")
  InstallerSha256: $(echo "$setup_sum" | tr a-f A-F)
ManifestType: installer
$footer
EOF
cat >"$winget/$id.locale.en-US.yaml" <<EOF
$header
PackageLocale: en-US
Publisher: The Korva Linx developers
PublisherUrl: $(yaml "$homepage")
PackageName: Korva Linx
PackageUrl: $(yaml "$homepage")
License: $(yaml "$licence")
LicenseUrl: https://www.gnu.org/licenses/gpl-3.0.html
Copyright: $(yaml "Copyright (C) $copyright")
ShortDescription: $(yaml "$summary")
Description: $(yaml "Two small arcade games with German texts, first made for DOS PCs: steer the ball left and right and dodge what falls; the seconds you survive are your score. Korva Linx has 256 colours and falling squares, Korva Linx Classic 16 colours and falling circles.")
Moniker: korvalinx
Tags:
- arcade
- game
- retro
- dos
ManifestType: defaultLocale
$footer
EOF

# Scoop: the ZIP's folder as the app, the programs on the PATH, and the
# Start-menu entries pointed at the games' own folder once Scoop has made them.
mkdir -p "$dist/scoop"
cat >"$dist/scoop/korvalinx.json" <<EOF
{
    "version": $(json "$version"),
    "description": $(json "$summary"),
    "homepage": $(json "$homepage"),
    "license": $(json "GPL-3.0-or-later,CC-BY-SA-4.0"),
    "notes": "The Start-menu entries start the games in %APPDATA%\\\\korvalinx, where they keep their tables.",
    "architecture": {
        "64bit": {
            "url": $(json "$url/$zip"),
            "hash": $(json "$zip_sum"),
            "extract_dir": $(json "korvalinx-$version-win64")
        }
    },
    "bin": [
        "korvalinx.exe",
        "korvalinx-classic.exe"
    ],
    "shortcuts": [
        [
            "korvalinx.exe",
            "Korva Linx"
        ],
        [
            "korvalinx-classic.exe",
            "Korva Linx Classic"
        ]
    ],
    "post_install": [
        "\$folder = \"\$env:APPDATA\\\\korvalinx\"",
        "New-Item -ItemType Directory -Force -Path \$folder | Out-Null",
        "if (-not (Test-Path \"\$folder\\\\korvalin.ttl\")) { Copy-Item \"\$dir\\\\korvalin.ttl\" \$folder }",
        "\$menu = Join-Path ([Environment]::GetFolderPath('StartMenu')) 'Programs\\\\Scoop Apps'",
        "\$shell = New-Object -ComObject WScript.Shell",
        "foreach (\$entry in 'Korva Linx', 'Korva Linx Classic') {",
        "    \$link = \$shell.CreateShortcut(\"\$menu\\\\\$entry.lnk\")",
        "    \$link.WorkingDirectory = \$folder",
        "    \$link.Save()",
        "}"
    ],
    "checkver": "github",
    "autoupdate": {
        "architecture": {
            "64bit": {
                "url": $(json "$homepage/releases/download/v\$version/korvalinx-\$version-win64.zip"),
                "extract_dir": "korvalinx-\$version-win64"
            }
        }
    }
}
EOF
