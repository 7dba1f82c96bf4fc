# SPDX-License-Identifier: GPL-3.0-or-later
# Helpers for the Windows tests that run programs under Wine in a prefix of
# their own (KL_WINEPREFIX, by default $WORK/prefix). Sourced after
# tests/window/window_lib.bash.

wine_run="$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/../../tools/windows/wine-run.sh"
export KL_WINEPREFIX="${KL_WINEPREFIX:-$WORK/prefix}"
wine() { "$wine_run" "$@"; }
# Wine's own processes of the prefix hold the test's output open: they end
# with it.
end_wine() { WINEPREFIX="$KL_WINEPREFIX" timeout 20 /usr/lib/wine/wineserver -k 2>/dev/null; }
trap 'end_wine; cleanup' EXIT

# game_under_wine EXE: $WORK/game runs the Windows program EXE under Wine,
# for start_game.
game_under_wine() {
    printf '#!/bin/sh\nexec "%s" "%s" "$@"\n' "$wine_run" "$1" >"$WORK/game"
    chmod +x "$WORK/game"
}

# await_window_size WIDTH HEIGHT WHAT: the window (WID) comes to that size;
# it may show another for a moment, before SDL has laid it out.
await_window_size() {
    local i
    for i in $(seq 1 100); do
        [ "$(window_size)" = "$1 $2" ] && return 0
        sleep 0.1
    done
    fail "$3: the window is $(window_size | tr ' ' x), not $1x$2"
}
