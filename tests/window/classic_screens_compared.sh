# SPDX-License-Identifier: GPL-3.0-or-later
# korvalinx-classic in its real window shows what a headless run of the same
# keys draws: the intro, a run (paused in its first pass), the top-ten list
# with its name entry for place 6 of a prepared korva.bst (where any run of
# 1 to 179 seconds lands; "Bär Jan" typed through text input), the final
# list, and the intro again. The written korva.bst holds the name with ä as
# byte 132.
#
# What is compared:
# - intro: the whole text screen; the title word (its colours cycle every
#   tick) and the row of the moving glint only as glyph shapes, lit or not;
# - run: what stays put while the dots of the background fall at random
#   (seeded from the time of day): the grid lines, the panel labels, the clock
#   "0:00" and the seven segment boxes of the level digit;
# - top-ten list: everything but the seconds of the new place (how long the
#   run lasts in whole seconds depends on where in a second it began, on
#   the machine's pace and on the pause, which counts; the file is checked
#   for them).
# The rectangles of the cell helpers are split into their four numbers.
# shellcheck disable=SC2046,SC2207
source "$(dirname "$0")/window_lib.bash"
require_tools
require_compare "${3:-}"

prepare_list() {
    mkdir -p "$1"
    printf 'Anna\r\n 900 \r\nJ\224rg\r\n 300 \r\nMia\r\n 250 \r\nOle\r\n 200 \r\n\216lfe\r\n 180 \r\nUte\r\n 0 \r\nVera\r\n 0 \r\nWim\r\n 0 \r\nXaver\r\n 0 \r\nYvo\r\n 0 \r\n' \
        >"$1/korva.bst"
}
prepare_list "$WORK/run"
prepare_list "$WORK/headless"

# Enter and the blank key together: the blank waits in the keyboard buffer
# through the run's first second and pauses it in the first pass.
cat >"$WORK/steps.txt" <<'EOF'
at 1 shot intro.png
at 1.5 key Enter
at 1.5 key Space
at 4 shot paused.png
at 4.5 key a
at 10 shot entry.png
at 10 type Bär Jan
at 10.5 shot named.png
at 11 key Enter
at 11.5 shot final.png
at 12 key a
at 13 shot intro_again.png
EOF
run_headless "$2" "$WORK/steps.txt"

intro=(--shape $(text_cells 3 19 9) --shape $(text_cells 17 1 80))
run=()
for y in 2 22 42 62 82 102 122 142 162 182; do run+=(--region 80 "$y" 240 "$y"); done
for x in 80 100 120 140 160 180 200 220 240; do run+=(--region "$x" 0 "$x" 199); done
run+=(--region $(ega_cells 3 34 5) --region $(ega_cells 13 34 4) --region $(ega_cells 15 34 4))
# The digit's segments a, b, c, d, e, f, g (all painted black before the 1).
run+=(--region 270 30 290 32 --region 288 30 290 46 --region 288 44 290 60 --region 270 58 290 60
      --region 270 44 272 60 --region 270 30 272 46 --region 273 44 287 46)
list=(--mask $(ega_cells 13 27 5))

start_x
start_game "$2"
wait_window "Korva Linx Classic"
point_pointer_at_centre

await_match 10 "the intro" intro.png "${intro[@]}"
press Return space
await_match 10 "the paused run" paused.png "${run[@]}"
press a
await_match 15 "the top-ten list with name entry at place 6" entry.png "${list[@]}"
expect_differs "an empty name field from a typed name" named.png "${list[@]}"
type_text "Bär Jan"
await_match 5 "the typed name" named.png "${list[@]}"
press Return
await_match 5 "the final top-ten list" final.png "${list[@]}"
press a
await_match 5 "the intro after the list" intro_again.png "${intro[@]}"

# The file: place 6 with the name in code page 437 and the run's seconds.
list_file="$WORK/run/korva.bst"
[ -f "$list_file" ] || fail "no korva.bst"
seconds=$(sed -n '12p' "$list_file" | tr -d '\r' | sed -n 's/^ \([0-9]*\) $/\1/p')
[ -n "$seconds" ] || fail "line 12 of korva.bst is no seconds line: $(sed -n '12p' "$list_file" | od -c | head -2)"
[ "$seconds" -ge 1 ] && [ "$seconds" -lt 180 ] || fail "the run lasted $seconds seconds, not 1..179"
printf 'Anna\r\n 900 \r\nJ\224rg\r\n 300 \r\nMia\r\n 250 \r\nOle\r\n 200 \r\n\216lfe\r\n 180 \r\nB\204r Jan\r\n %s \r\nUte\r\n 0 \r\nVera\r\n 0 \r\nWim\r\n 0 \r\nXaver\r\n 0 \r\n' \
    "$seconds" >"$WORK/expected.bst"
cmp "$list_file" "$WORK/expected.bst" >&2 || fail "korva.bst is not the list with the new place 6"
echo "korva.bst: place 6 \"Bär Jan\" with $seconds seconds, byte 132 for ä"

press Escape
expect_clean_end "Esc"
echo "PASS"
