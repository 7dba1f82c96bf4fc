#!/bin/sh
# Runs a Windows program under Wine in the Windows build's own prefix
# (KL_WINEPREFIX, else build-windows/wine beside this source tree's build),
# quietly, with no menu entries made in the Linux home, and never for longer
# than KL_WINE_SECONDS (120 by default).
here=$(dirname "$(readlink -f "$0")")
: "${KL_WINEPREFIX:=$here/../../build-windows/wine}"
export WINEPREFIX="$KL_WINEPREFIX"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;${WINEDLLOVERRIDES:-}"
mkdir -p "$WINEPREFIX"
exec timeout -k 5 "${KL_WINE_SECONDS:-120}" /usr/lib/wine/wine64 "$@"
