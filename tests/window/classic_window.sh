# SPDX-License-Identifier: GPL-3.0-or-later
# korvalinx-classic opens its window "Korva Linx Classic" in text mode, shown at 4:3
# like the graphics screens, and Esc ends it with status 0.
source "$(dirname "$0")/window_lib.bash"
require_tools
start_x
start_game "$2"
wait_window "Korva Linx Classic"
read -r W H < <(window_size)
[ "$W" = 960 ] && [ "$H" = 720 ] || fail "window is ${W}x${H}, not 960x720"
await_lit "the intro"
press Escape
expect_clean_end "Esc"
echo "PASS"
