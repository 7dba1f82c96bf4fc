#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a Windows program under Wine in the Windows build's own prefix
# (KL_WINEPREFIX, else build-windows/wine beside this source tree's build),
# quietly, with no menu entries made in the Linux home, and never for longer
# than KL_WINE_SECONDS (120 by default). A new prefix is made first, once,
# and on its own: a program that starts while Wine still sets the prefix up
# may fail to open its window.
here=$(dirname "$(readlink -f "$0")")
: "${KL_WINEPREFIX:=$here/../../build-windows/wine}"
export WINEPREFIX="$KL_WINEPREFIX"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;${WINEDLLOVERRIDES:-}"
wine=/usr/lib/wine/wine64
mkdir -p "$WINEPREFIX"
if [ ! -f "$WINEPREFIX/.made" ]; then
    (
        flock 9
        if [ ! -f "$WINEPREFIX/.made" ]; then
            timeout -k 5 120 "$wine" wineboot --init >/dev/null 2>&1 &&
                timeout -k 5 60 /usr/lib/wine/wineserver -w && touch "$WINEPREFIX/.made"
        fi
    ) 9>"$WINEPREFIX/.making"
fi
# The program keeps this script's process id, which its windows name as
# theirs; a watchdog ends it once its time is up.
limit=${KL_WINE_SECONDS:-120}
program=$$
(
    while [ "$limit" -gt 0 ] && kill -0 "$program" 2>/dev/null; do
        sleep 1
        limit=$((limit - 1))
    done
    kill -9 "$program" 2>/dev/null
) </dev/null >/dev/null 2>&1 &
exec "$wine" "$@"
