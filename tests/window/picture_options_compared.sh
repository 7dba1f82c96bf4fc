# SPDX-License-Identifier: GPL-3.0-or-later
# korvalinx in its real window with the picture options of the command
# line shows what a headless run of the same keys draws, each pixel where
# the options put it and nothing but black around: whole multiples with
# square pixels (960x720: 960x600 between bars above and below), whole
# multiples at 4:3 (1280x1000: source pixels 4 wide and 5 tall) and square
# pixels scaled sharp. Only the stars are left out (placed from the time of
# day).
source "$(dirname "$0")/window_lib.bash"
require_tools
require_compare "${3:-}"
EXE=$1

cat >"$WORK/steps.txt" <<'STEPS'
at 0.5 shot menu.png
at 1 key Down
at 1.5 shot menu_1.png
STEPS
run_headless "$EXE" "$WORK/steps.txt"

start_x
stars=(--star 15)
while read -r size scaling aspect picture; do
    start_game "$EXE" --size "$size" --scaling "$scaling" --aspect "$aspect"
    wait_window "Korva Linx"
    point_pointer_at_centre
    # shellcheck disable=SC2086
    where=(--picture $picture)
    what="$scaling, $aspect at $size"
    await_match 10 "the menu ($what)" menu.png "${stars[@]}" "${where[@]}"
    expect_differs "the highlighted entry ($what)" menu_1.png "${stars[@]}" "${where[@]}"
    press Down
    await_match 5 "the menu after Down ($what)" menu_1.png "${stars[@]}" "${where[@]}"
    press Escape
    expect_clean_end "Esc ($what)"
done <<'CASES'
960x720 integer square 0 60 960 600
1280x1000 integer 4:3 0 0 1280 1000
960x720 sharp square 0 60 960 600
CASES
echo "PASS"
