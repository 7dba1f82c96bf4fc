#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a Windows program under Wine in the Windows build's own prefix
# (KL_WINEPREFIX, else build-windows/wine beside this source tree's build),
# quietly, with no menu entries made in the Linux home, and never for longer
# than KL_WINE_SECONDS (120 by default). A new prefix is made first, once,
# and on its own: a program that starts while Wine still sets the prefix up
# may fail to open its window. What fails in this script rather than in the
# program says so in a line of its own on standard error: a prefix that
# could not be made ends the run with status 125 before the program starts,
# and a program that outlived its time, ended by the watchdog, with 137.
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
        [ -f "$WINEPREFIX/.made" ] && exit 0
        timeout -k 5 120 "$wine" wineboot --init >/dev/null 2>&1 || exit 1
        timeout -k 5 60 /usr/lib/wine/wineserver -w && touch "$WINEPREFIX/.made"
    ) 9>"$WINEPREFIX/.making" || {
        echo "wine-run.sh: Wine could not set up the prefix $WINEPREFIX; $1 was not started" >&2
        exit 125
    }
fi
# The program keeps this script's process id, which its windows name as
# theirs; a watchdog ends it once its time is up.
seconds=${KL_WINE_SECONDS:-120}
limit=$seconds
program=$$
(
    while [ "$limit" -gt 0 ] && kill -0 "$program" 2>/dev/null; do
        sleep 1
        limit=$((limit - 1))
    done
    kill -0 "$program" 2>/dev/null || exit 0
    # The program's own standard error, which this watchdog keeps closed
    # so that a pipe there ends with the program.
    echo "wine-run.sh: $1 ran longer than $seconds s under Wine and was ended" >>"/proc/$program/fd/2"
    kill -9 "$program"
) </dev/null >/dev/null 2>&1 &
exec "$wine" "$@"
