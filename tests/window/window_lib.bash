# SPDX-License-Identifier: GPL-3.0-or-later
# Helpers for the window tests: a private virtual X server, the game started
# in a scratch folder, key presses through the X server and captures of the
# window read with od and awk (nothing beyond xvfb, xdotool and x11-apps).
# Sourced by the tests; exit status 77 marks a test as skipped.

set -u

require_tools() {
    local tool
    for tool in Xvfb xdotool xwd od awk "$@"; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "SKIP: $tool is not installed"
            exit 77
        fi
    done
}

fail() {
    echo "FAIL: $*" >&2
    if [ -s "$WORK/game.err" ]; then
        echo "--- the game's standard error:" >&2
        tail -n 40 "$WORK/game.err" >&2
    fi
    exit 1
}

WORK=$(mktemp -d)
# The games keep their settings here, not in the settings of whoever runs
# the tests.
export XDG_CONFIG_HOME="$WORK/config"
XVFB_PID=
XVFB_TROUBLE=
GAME_PID=

cleanup() {
    if [ -n "$GAME_PID" ] && kill -0 "$GAME_PID" 2>/dev/null; then kill -9 "$GAME_PID" 2>/dev/null; fi
    if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null; wait "$XVFB_PID" 2>/dev/null; fi
    rm -rf "$WORK"
}
trap cleanup EXIT

# Starts Xvfb (screen XVFB_SCREEN, default 1280x1024x24) on a display number it picks itself, and returns once the
# display answers. Servers of tests run in parallel start one at a time: two
# that start at the same moment can disturb each other's display, so that a
# client finds none. A server that does not come up is tried again; one that
# cannot run here at all skips the test.
start_x() {
    local attempt
    exec 4>"${TMPDIR:-/tmp}/korvalinx-window-tests.lock"
    flock 4
    for attempt in 1 2 3; do
        try_start_x && break
        echo "Xvfb, attempt $attempt: $XVFB_TROUBLE" >&2
        kill "$XVFB_PID" 2>/dev/null
        wait "$XVFB_PID" 2>/dev/null
        XVFB_PID=
    done
    exec 4>&-
    if [ -z "$XVFB_PID" ]; then
        case "$XVFB_TROUBLE" in
        "Xvfb ended"*) echo "SKIP: Xvfb does not start: $XVFB_TROUBLE"; exit 77 ;;
        *) fail "no X server: $XVFB_TROUBLE" ;;
        esac
    fi
}

# One start of Xvfb for start_x: sets XVFB_PID and, once the display answers,
# DISPLAY; otherwise returns 1 with the reason in XVFB_TROUBLE.
try_start_x() {
    local fifo="$WORK/display" i
    rm -f "$fifo"
    # -noreset: the server must not start over when its last client leaves
    # (the probe below is one), or a game may come while it does.
    Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-1280x1024x24}" -nolisten tcp -noreset 3>"$fifo" 4>&- 2>"$WORK/xvfb.log" &
    XVFB_PID=$!
    # The number is whole once its line ends.
    for i in $(seq 1 100); do
        if [ -s "$fifo" ] && [ -z "$(tail -c 1 "$fifo")" ]; then break; fi
        kill -0 "$XVFB_PID" 2>/dev/null || { XVFB_TROUBLE="Xvfb ended: $(cat "$WORK/xvfb.log")"; return 1; }
        sleep 0.1
    done
    if ! [ -s "$fifo" ] || [ -n "$(tail -c 1 "$fifo")" ]; then
        XVFB_TROUBLE="Xvfb gave no display number"
        return 1
    fi
    export DISPLAY=":$(tr -d '\n' <"$fifo")"
    for i in $(seq 1 100); do
        xdotool getdisplaygeometry >/dev/null 2>&1 && return 0
        kill -0 "$XVFB_PID" 2>/dev/null || { XVFB_TROUBLE="the server of $DISPLAY ended: $(cat "$WORK/xvfb.log")"; return 1; }
        sleep 0.1
    done
    XVFB_TROUBLE="display $DISPLAY does not answer"
    return 1
}

# start_game EXE [OPTION...]: runs the game in GAME_FOLDER (default
# $WORK/run), with the sound driver GAME_AUDIO (default: dummy, no sound
# device) and its standard input from GAME_INPUT (default: none); with
# GAME_AS_PLAYER=1 and the tests run as root, as the user nobody (what it
# reaches is the caller's affair).
start_game() {
    local as_player=()
    if [ "${GAME_AS_PLAYER:-}" = 1 ] && [ "$(id -u)" = 0 ]; then
        as_player=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
    fi
    # Under LeakSanitizer: what the system's D-Bus library keeps until exit
    # is not ours.
    printf 'leak:libdbus-1.so\n' >"$WORK/lsan.supp"
    export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$WORK/lsan.supp:print_suppressions=0"
    local exe
    exe=$(realpath "$1")
    shift
    local folder=${GAME_FOLDER:-$WORK/run}
    mkdir -p "$folder"
    await_no_game_window
    release_keys
    (cd "$folder" && SDL_AUDIODRIVER=${GAME_AUDIO:-dummy} exec "${as_player[@]}" "$exe" "$@" <"${GAME_INPUT:-/dev/null}" >"$WORK/game.out" 2>"$WORK/game.err") &
    GAME_PID=$!
}

# release_keys: every key the tests press is let go. A key that ended the
# game before its release was sent stays held in the X server, which would
# repeat it into the next game's window, and a new press of it would be
# none.
release_keys() {
    xdotool keyup Escape Return space Tab Up Down Home End Left Right F7 F8 F9 F11 F12 \
        Shift_L Shift_R Alt_L q x j n t m p 2>/dev/null || true
}

# await_no_game_window: waits until no window of a game is left on the
# server. The X server takes down the window of a program that has ended a
# moment after the program; a game started before that is now and then
# given a broken window, or its keys are lost.
await_no_game_window() {
    local i
    for i in $(seq 1 100); do
        [ -z "$(xdotool search --name '^Korva Linx' 2>/dev/null)$(xdotool search --classname '^korvalinx' 2>/dev/null)" ] &&
            return 0
        sleep 0.05
    done
}

# Waits for the window called $1 of the game just started and sets WID.
# Only a window of that process counts (its _NET_WM_PID): the window of a
# game that ended a moment ago may still be there, with the same name and
# even the same id, and a key sent to it is lost.
wait_window() {
    await_game_window "named '$1'" --name "^$1\$"
}

# wait_window_of CLASS: as wait_window, for the window of the game just
# started whose class is CLASS, whatever its title (xdotool matches no title
# beyond ASCII, as the title of a replay is).
wait_window_of() {
    await_game_window "of the class '$1'" --classname "^$1\$"
}

# await_game_window WHAT SEARCH...: the first window of the game's process
# that xdotool's SEARCH finds, in WID.
await_game_window() {
    local what=$1 i
    shift
    WID=
    # A loaded machine can take a while to map the window: wait up to 30 s.
    for i in $(seq 1 300); do
        WID=$(xdotool search --all --pid "$GAME_PID" "$@" 2>/dev/null | head -n 1)
        [ -n "$WID" ] && return 0
        kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended before its window opened: $(cat "$WORK/game.err")"
        sleep 0.1
    done
    fail "no window $what"
}

# focus_window: gives the window the keyboard focus, as a window manager
# would. Where there is none, SDL focuses its window itself as it shows it,
# and the focus goes nowhere when that window closes; a test that starts a
# game after another one on the same server does this, for keys pressed at
# a window shown that way were now and then lost.
focus_window() {
    local i
    for i in $(seq 1 50); do
        xdotool windowfocus "$WID" 2>/dev/null || fail "cannot focus the window"
        [ "$(xdotool getwindowfocus 2>/dev/null)" = "$WID" ] && return 0
        sleep 0.1
    done
    fail "the window does not get the focus"
}

# Waits up to $1 seconds for the game to end; sets GAME_STATUS (empty: still running).
wait_game_end() {
    local i
    GAME_STATUS=
    for i in $(seq 1 $(($1 * 10))); do
        if ! kill -0 "$GAME_PID" 2>/dev/null; then
            wait "$GAME_PID"
            GAME_STATUS=$?
            GAME_PID=
            return 0
        fi
        sleep 0.1
    done
}

# expect_clean_end WHAT [SECONDS]: WHAT (the key or request just sent) must
# end the game within SECONDS (5) with status 0.
expect_clean_end() {
    wait_game_end "${2:-5}"
    [ -n "$GAME_STATUS" ] || fail "the program did not end after $1"
    [ "$GAME_STATUS" = 0 ] || fail "exit status $GAME_STATUS after $1"
}

# press KEY...: key presses sent to the window. A key that ends the program
# may take the window away before its release is sent; that error is no
# failure (the tests look at the effect of every key).
press() {
    xdotool key --window "$WID" "$@" 2>/dev/null || true
}

# capture FILE: the window's pixels as an XWD file.
capture() {
    xwd -id "$WID" -silent >"$1" || fail "cannot capture the window"
}

# try_capture FILE: the same, or status 1 while the window cannot be
# captured yet (not mapped so far).
try_capture() {
    xwd -id "$WID" -silent >"$1" 2>/dev/null
}

# bright_pixels FILE X Y W H [LEVEL [any]]: how many pixels of the rectangle
# have every colour channel (with "any": at least one) at LEVEL (default 200)
# or above.
bright_pixels() {
    local file=$1 x=$2 y=$3 w=$4 h=$5 level=${6:-200} any=$([ "${7:-}" = any ] && echo 1 || echo 0)
    local header
    header=$(od -An -v -tu4 --endian=big -N 100 "$file" | tr -s ' \n' ' ')
    # shellcheck disable=SC2086
    set -- $header
    local header_size=$1 height=$6 byte_order=$8 bits_per_pixel=${12} bytes_per_line=${13} ncolours=${20}
    [ "$bits_per_pixel" = 32 ] || fail "capture has $bits_per_pixel bits per pixel"
    # Only the part inside the capture counts.
    [ $((y + h)) -le "$height" ] || h=$((height - y))
    [ "$h" -gt 0 ] || { echo 0; return; }
    local start=$((header_size + ncolours * 12 + y * bytes_per_line))
    od -An -v -tu1 -w4 -j "$start" -N $((h * bytes_per_line)) "$file" |
        awk -v x0="$x" -v w="$w" -v any="$any" -v level="$level" \
            -v perline=$((bytes_per_line / 4)) -v lsb=$((byte_order == 0)) '
            { column = (NR - 1) % perline
              if (column < x0 || column >= x0 + w) next
              if (lsb) { a = $1; b = $2; c = $3 } else { a = $2; b = $3; c = $4 }
              if (any ? (a >= level || b >= level || c >= level) : (a >= level && b >= level && c >= level)) n++ }
            END { print n + 0 }'
}

# lit_pixels FILE X Y W H: pixels that are not black.
lit_pixels() {
    bright_pixels "$1" "$2" "$3" "$4" "$5" 1 any
}

# picture_rect WIDTH HEIGHT: sets PX PY PW PH, the 4:3 picture in a window
# of that size.
picture_rect() {
    PH=$(( $2 < $1 * 3 / 4 ? $2 : $1 * 3 / 4 ))
    PW=$((PH * 4 / 3))
    PX=$((($1 - PW) / 2))
    PY=$((($2 - PH) / 2))
}

# menu_label_whites FILE ENTRY: white pixels on the first nine letters of a
# korvalinx menu label (row 9 + 2 * ENTRY, column 14, 8x8 font), in the
# picture set by picture_rect. Only the highlighted label is white.
menu_label_whites() {
    local top=$((72 + 16 * $2))
    bright_pixels "$1" $((PX + 112 * PW / 320)) $((PY + top * PH / 200 + 1)) \
        $((72 * PW / 320)) $((8 * PH / 200 - 2)) 240
}

# expect_entry N WHAT: waits (briefly) until the menu shows entry N highlighted
# (the last capture stays in $WORK/shot.xwd); WHAT names the keys before.
expect_entry() {
    local i got
    for i in $(seq 1 20); do
        capture "$WORK/shot.xwd"
        got=$(highlighted_entry "$WORK/shot.xwd")
        [ "$got" = "$1" ] && return 0
        sleep 0.1
    done
    fail "after $2 the highlighted entry is $got, not $1"
}

# await_menu [SECONDS]: waits until korvalinx shows its menu with the first
# entry highlighted, in the window at the size it has now (sets W H and the
# picture's PX PY PW PH), for up to SECONDS (default 30: the sound library
# may take seconds to find no device, and then the menu's start-up wait
# comes before its first picture). The menu throws away every key typed
# while it is being built, so a test's first key waits for this, never for
# a fixed time.
await_menu() {
    local limit=${1:-30} got=none deadline
    read -r W H < <(window_size)
    picture_rect "$W" "$H"
    deadline=$((SECONDS + limit))
    for (( ; ; )); do
        if try_capture "$WORK/shot.xwd"; then
            got=$(highlighted_entry "$WORK/shot.xwd")
            [ "$got" = 0 ] && return 0
        fi
        kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended before its menu was shown"
        [ "$SECONDS" -lt "$deadline" ] || fail "no menu after $limit s (the highlighted entry: $got)"
        sleep 0.1
    done
}

# await_lit WHAT [SECONDS]: waits until the window shows anything at all
# (a screen drawn, as the classic intro once it is built).
await_lit() {
    local limit=${2:-30} deadline
    read -r W H < <(window_size)
    deadline=$((SECONDS + limit))
    for (( ; ; )); do
        try_capture "$WORK/shot.xwd" && [ "$(lit_pixels "$WORK/shot.xwd" 0 0 "$W" "$H")" -gt 0 ] && return 0
        kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended before it showed $1"
        [ "$SECONDS" -lt "$deadline" ] || fail "the window shows nothing after $limit s, not $1"
        sleep 0.1
    done
}

# await_place_highlighted PLACE [SECONDS]: waits until korvalinx's table shows
# PLACE highlighted (its row white, 8x8 cells of row 8 + PLACE from column 8)
# while the rows below the table are not white (the end of a run flashes the
# whole screen white; stars may cross those rows): name entry has begun and
# thrown away what was typed before, so the name's keys come after this.
await_place_highlighted() {
    local limit=${2:-60} row=$((8 + $1)) deadline white gap
    read -r W H < <(window_size)
    picture_rect "$W" "$H"
    deadline=$((SECONDS + limit))
    for (( ; ; )); do
        capture "$WORK/shot.xwd"
        white=$(bright_pixels "$WORK/shot.xwd" $((PX + 64 * PW / 320)) $((PY + row * 8 * PH / 200 + 1)) \
            $((184 * PW / 320)) $((8 * PH / 200 - 2)) 240)
        gap=$(bright_pixels "$WORK/shot.xwd" "$PX" $((PY + 152 * PH / 200)) "$PW" $((24 * PH / 200)) 240)
        [ "$white" -gt 100 ] && [ "$gap" -lt $((PW * PH / 100)) ] && return 0
        kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended before place $1 was highlighted"
        [ "$SECONDS" -lt "$deadline" ] || fail "place $1 is not highlighted after $limit s"
        sleep 0.1
    done
}

# highlighted_entry FILE: the one menu entry whose label is white, or "none".
highlighted_entry() {
    local entry count found=none
    for entry in 0 1 2 3 4 5; do
        count=$(menu_label_whites "$1" "$entry")
        if [ "$count" -gt 300 ]; then
            [ "$found" = none ] || { echo "several"; return; }
            found=$entry
        elif [ "$count" -gt 60 ]; then
            echo "unclear($entry:$count)"
            return
        fi
    done
    echo "$found"
}

# expect_title TITLE WHAT: waits (briefly) for the window's title.
expect_title() {
    local i got
    for i in $(seq 1 30); do
        got=$(xdotool getwindowname "$WID")
        [ "$got" = "$1" ] && return 0
        sleep 0.1
    done
    fail "after $2 the title is '$got', not '$1'"
}

# stop_game: asks the game to end, as closing its window does, and waits.
stop_game() {
    kill -TERM "$GAME_PID" 2>/dev/null
    wait_game_end 10
    [ -n "$GAME_STATUS" ] || fail "the game did not end when asked to"
}

window_size() {
    xdotool getwindowgeometry "$WID" | awk '/Geometry:/ {split($2, s, "x"); print s[1], s[2]}'
}

# --- Comparing the window with headless runs --------------------------------
# The tests below pass capture_compare's path as their third argument.

# require_compare TOOL: sets COMPARE, or skips when the tool is not built.
require_compare() {
    COMPARE=${1:-}
    [ -n "$COMPARE" ] && [ -x "$COMPARE" ] || { echo "SKIP: capture_compare is not given"; exit 77; }
}

# run_headless EXE SCRIPT: runs EXE --headless SCRIPT in $WORK/headless (which
# holds the same prepared files as $WORK/run did); its shots land there.
run_headless() {
    local exe status=0
    exe=$(realpath "$1")
    mkdir -p "$WORK/headless"
    (cd "$WORK/headless" && exec "$exe" --headless "$2" >"$WORK/headless.out" 2>&1) || status=$?
    [ "$status" = 0 ] || fail "the headless run ended with status $status: $(cat "$WORK/headless.out")"
}

# keep_evidence NAME: on failure, keeps the capture and the sampled picture
# in $WINDOW_TEST_KEEP (when set) for a look afterwards.
keep_evidence() {
    [ -n "${WINDOW_TEST_KEEP:-}" ] || return 0
    mkdir -p "$WINDOW_TEST_KEEP"
    cp "$WORK/now.xwd" "$WINDOW_TEST_KEEP/$1.xwd" 2>/dev/null || true
    cp "$WORK/now.png" "$WINDOW_TEST_KEEP/$1.window.png" 2>/dev/null || true
}

# await_match SECONDS WHAT SHOT [COMPARE OPTION...]: captures the window until
# it shows what the headless run drew in SHOT (in $WORK/headless), for at most
# SECONDS; fails with the last difference found.
await_match() {
    local limit=$1 what=$2 name=$3 shot=$WORK/headless/$3 report=
    shift 3
    [ -f "$shot" ] || fail "the headless run drew no $name"
    local deadline=$((SECONDS + limit))
    for (( ; ; )); do
        capture "$WORK/now.xwd"
        if report=$("$COMPARE" "$@" "$WORK/now.xwd" "$shot" 2>&1); then
            echo "$what: ${report%%$'\n'*}"
            return 0
        fi
        kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended while waiting for $what"
        if [ "$SECONDS" -ge "$deadline" ]; then
            "$COMPARE" --dump "$WORK/now.png" "$@" "$WORK/now.xwd" "$shot" >/dev/null 2>&1
            keep_evidence "${name%.png}"
            fail "the window does not show $what as the headless run drew it: $report"
        fi
        sleep 0.2
    done
}

# expect_differs WHAT SHOT [COMPARE OPTION...]: the last capture must not
# agree with SHOT, which differs from the screen shown only in a detail: the
# comparison does see that detail.
expect_differs() {
    local what=$1 shot=$WORK/headless/$2
    shift 2
    if "$COMPARE" "$@" "$WORK/now.xwd" "$shot" >/dev/null 2>&1; then
        fail "the comparison does not tell $what apart"
    fi
}

# Rectangles of text cells, as "X0 Y0 X1 Y1" in source pixels:
# vga_cells ROW COLUMN COUNT [HEIGHT]: korvalinx, rows and columns from 0,
# cells 8 wide and HEIGHT (default 8) high.
vga_cells() {
    local h=${4:-8}
    echo "$((8 * $2)) $(($1 * h)) $((8 * ($2 + $3) - 1)) $((($1 + 1) * h - 1))"
}
# ega_cells ROW COLUMN COUNT: the classic graphics screen, from 1, 8x8 cells.
ega_cells() {
    echo "$((8 * ($2 - 1))) $((8 * ($1 - 1))) $((8 * ($2 - 1 + $3) - 1)) $((8 * $1 - 1))"
}
# text_cells ROW COLUMN COUNT: the 640x400 text screen, from 1, 8x16 cells.
text_cells() {
    echo "$((8 * ($2 - 1))) $((16 * ($1 - 1))) $((8 * ($2 - 1 + $3) - 1)) $((16 * $1 - 1))"
}

# point_pointer_at_centre: the pointer to the middle of the window, where the
# mouse driver reads 320 (the value a headless run starts with).
point_pointer_at_centre() {
    read -r W H < <(window_size)
    xdotool mousemove --window "$WID" $((W / 2)) $((H / 2)) || fail "cannot move the pointer"
}

# type_text TEXT: types TEXT into the window. A character the keyboard map
# lacks (ä on the US map of Xvfb) is bound to a spare key just for its press
# and unbound after the delay; the program must have read the press by then.
type_text() {
    xdotool type --window "$WID" --delay 300 "$1" 2>/dev/null || fail "xdotool cannot type '$1'"
}

# start_other_window GEOMETRY: another program's window (xlogo) that can take
# the focus away from the game; sets OTHER to its id.
start_other_window() {
    local i
    xlogo -geometry "$1" 2>/dev/null &
    XLOGO_PID=$!
    trap 'kill "$XLOGO_PID" 2>/dev/null; cleanup' EXIT
    for i in $(seq 1 100); do
        OTHER=$(xdotool search --class xlogo 2>/dev/null | head -n 1)
        [ -n "$OTHER" ] && return 0
        sleep 0.1
    done
    fail "xlogo has no window"
}

# mouse_positions: the driver positions the game has been given so far, from
# the session's recording (--record session.txt).
mouse_positions() {
    awk '$3 == "mouse" { printf "%s ", $4 }' "$WORK/run/session.txt"
}

# expect_positions LIST WHAT: waits until the game has been given LIST.
expect_positions() {
    local i got
    for i in $(seq 1 50); do
        got=$(mouse_positions)
        [ "$got" = "$1" ] && return 0
        sleep 0.1
    done
    fail "after $2 the game was given the mouse positions '$got', not '$1'"
}

# --- Recorded sessions -------------------------------------------------------

# await_tones LOG COUNT SECONDS WHAT CONDITION: waits until the tone log LOG,
# which the window writes line by line as the game asks for tones (into a
# temporary file beside LOG, LOG.PID.RANDOM.tmp, until the program ends), holds
# COUNT lines for which the awk CONDITION (on $1 time, $2 frequency, $3
# units) holds; fails after SECONDS. The tones tell where the game is without
# looking at the screen: a run's play screen, hits, the end of a run.
await_tones() {
    local log=$1 count=$2 limit=$3 what=$4 condition=$5 got=0
    local deadline=$((SECONDS + limit))
    for (( ; ; )); do
        local written
        written=$(ls "$log" "$log".*.tmp 2>/dev/null | head -n 1)
        [ -n "$written" ] && got=$(awk "$condition { n++ } END { print n + 0 }" "$written" 2>/dev/null || echo 0)
        [ "$got" -ge "$count" ] && return 0
        kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended while waiting for $what"
        [ "$SECONDS" -lt "$deadline" ] || fail "no $what after $limit s ($got of $count tones)"
        sleep 0.1
    done
}

# hold_key KEY SECONDS: KEY is held down for SECONDS. A SHIFT key is named by
# its key code (50 left, 62 right): xdotool's keydown Shift_R also presses
# the left one.
hold_key() {
    xdotool keydown --window "$WID" "$1" || fail "cannot press $1"
    sleep "$2"
    xdotool keyup --window "$WID" "$1" || fail "cannot release $1"
}

# nudge_pointer FRACTION: moves the pointer by FRACTION (-1..1) of the
# picture's width (picture_rect must have been called), as a hand moves the
# mouse. The motion goes through the XTest extension, so that it reaches the
# window whether it follows the pointer's position or, holding the pointer,
# its motion alone; the game reads what the window made of it, and the
# recording holds that.
nudge_pointer() {
    local dx
    dx=$(awk -v pw="$PW" -v f="$1" 'BEGIN { printf "%d", pw * f }')
    xdotool mousemove_relative -- "$dx" 0 || fail "cannot move the pointer"
}

# play_recording DIR EXE SCRIPT: runs EXE --headless SCRIPT in DIR; sets
# PLAYED_STATUS, and PLAYED_OUTPUT to what it wrote.
play_recording() {
    local exe
    exe=$(realpath "$2")
    PLAYED_STATUS=0
    PLAYED_OUTPUT=$(cd "$1" && "$exe" --headless "$3" 2>&1) || PLAYED_STATUS=$?
}

# expect_same WHAT FILE FILE: the two files are the same, byte for byte.
expect_same() {
    [ -f "$2" ] || fail "$1: $2 is missing"
    [ -f "$3" ] || fail "$1: $3 is missing"
    cmp "$2" "$3" >&2 || fail "$1 differ between the window and the replay"
    echo "$1: the same ($(wc -c <"$2") bytes)"
}

# expect_only_files DIR FILE...: DIR holds these files and no others (but
# the folder's save lock, which a Windows game keeps where it has saved).
expect_only_files() {
    local dir=$1 found wanted
    shift
    found=$(cd "$dir" && ls -A | { grep -vx '.korvalinx.lock' || true; } | sort | tr '\n' ' ')
    wanted=$(printf '%s\n' "$@" | sort | tr '\n' ' ')
    [ "$found" = "$wanted" ] || fail "$dir holds '$found', not '$wanted'"
}

# expect_recorded RECORDING PATTERN...: the recording has a line matching
# each grep pattern and at least one mouse reading.
expect_recorded() {
    local recording=$1 line
    shift
    [ -s "$recording" ] || fail "no recording"
    for line in "$@"; do
        grep -q "$line" "$recording" || fail "the recording has no line ending in '$line':
$(cat "$recording")"
    done
    grep -q ' mouse ' "$recording" || fail "the recording has no mouse reading:
$(cat "$recording")"
    echo "recording: $(grep -c '^at ' "$recording") events, $(grep -c ' mouse ' "$recording") mouse readings"
}

# expect_replayed_alike EXE RECORDING WINDOW_TONES RUN_DIR REPLAY_DIR TABLE:
# replays RECORDING headless in the empty folder REPLAY_DIR, as it is, and
# expects it to put there the files it carries, silently, and to end with
# the window's final shot (session.png beside the recording) and its TABLE
# in RUN_DIR, byte for byte, and no other file; then once more, in another
# empty folder, with a tone log added (which the replay tells in one line as
# a change of the recording), and expects the window's tone log.
expect_replayed_alike() {
    local exe=$1 recording=$2 tones=$3 run=$4 replay=$5 table=$6
    rm -rf "$replay"
    mkdir -p "$replay"
    play_recording "$replay" "$exe" "$recording"
    [ "$PLAYED_STATUS" = 0 ] || fail "the replay ended with status $PLAYED_STATUS: $PLAYED_OUTPUT"
    [ -z "$PLAYED_OUTPUT" ] || fail "the replay of the recording as it is said: $PLAYED_OUTPUT"
    expect_same "the final shots" "$(dirname "$recording")/session.png" "$replay/session.png"
    expect_same "the tables" "$run/$table" "$replay/$table"
    expect_only_files "$run" "$table"
    expect_only_files "$replay" "$table" session.png

    { echo "tones tones.log"; cat "$recording"; } >"$WORK/replay.txt"
    rm -rf "$replay"
    mkdir -p "$replay"
    play_recording "$replay" "$exe" "$WORK/replay.txt"
    [ "$PLAYED_STATUS" = 0 ] || fail "the replay with a tone log ended with status $PLAYED_STATUS: $PLAYED_OUTPUT"
    case $PLAYED_OUTPUT in
    *"replay.txt does not match the digest of its end line, so it was changed or damaged: it plays as it is") ;;
    *) fail "the replay with a tone log added did not say it was changed: $PLAYED_OUTPUT" ;;
    esac
    expect_same "the final shots" "$(dirname "$recording")/session.png" "$replay/session.png"
    expect_same "the tables" "$run/$table" "$replay/$table"
    expect_same "the tone logs" "$tones" "$replay/tones.log"
    expect_only_files "$replay" "$table" session.png tones.log
}

# expect_recording_ends RECORDING LINES...: the last lines of RECORDING are
# the grep patterns LINES, then the end line with its digest.
expect_recording_ends() {
    local recording=$1 count=$(($# - 1)) line i=0
    shift
    for line in "$@"; do
        i=$((i + 1))
        tail -n $((count + 2 - i)) "$recording" | head -n 1 | grep -q "$line" ||
            fail "line $i of the recording's last $((count + 1)) is not '$line': $(tail -n $((count + 1)) "$recording")"
    done
    tail -n 1 "$recording" | grep -qE '^end sha256 [0-9a-f]{64}$' ||
        fail "the recording does not end with its digest: $(tail -n 1 "$recording")"
}

# await_title TITLE SECONDS WHAT: waits up to SECONDS for the window's title.
await_title() {
    local got deadline=$((SECONDS + $2))
    for (( ; ; )); do
        got=$(xdotool getwindowname "$WID" 2>/dev/null)
        [ "$got" = "$1" ] && return 0
        kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended before $3"
        [ "$SECONDS" -lt "$deadline" ] || fail "no title '$1' after $2 s ($3): '$got'"
        sleep 0.1
    done
}

# expect_watched_alike EXE RECORDING TITLE: watches RECORDING with --replay
# in an empty folder, at play speed: the window is called TITLE — replay
# while it plays, and once the title says it has ended, its picture is the
# recording's own last picture (session.png beside it); Esc ends the
# program with status 0, and the folder stays empty. capture_compare must be
# set (require_compare).
expect_watched_alike() {
    local exe=$1 recording=$2 title=$3
    rm -rf "$WORK/watch"
    mkdir -p "$WORK/watch" "$WORK/headless"
    cp "$(dirname "$recording")/session.png" "$WORK/headless/recorded-last.png"
    GAME_FOLDER=$WORK/watch start_game "$exe" --replay "$recording"
    wait_window_of "$(basename "$exe")"
    expect_title "$title — replay" "the start of the replay"
    await_title "$title — replay ended (Esc closes it)" 90 "the end of the replay"
    await_match 5 "the recording's last picture" recorded-last.png
    press Escape
    expect_clean_end "Esc at the end of the replay"
    [ -z "$(ls -A "$WORK/watch")" ] || fail "the replay wrote into its folder: $(ls -A "$WORK/watch")"
    echo "the watched replay ended on the recording's last picture"
}

# expect_other_game_untouched EXE RECORDING DIR: DIR holds both tables,
# prepared so that no run of the recording can enter either. The other game
# refuses the recording, which names its own program, in one line with
# status 2; the same events without the lines that make them a recording
# (as an earlier recording was) it plays as any script, silently, with
# status 0. Both tables stay as they were.
expect_other_game_untouched() {
    local exe=$1 recording=$2 dir=$3 name
    name=$(basename "$exe")
    cp "$dir/korva.bst" "$WORK/other-korva.bst"
    cp "$dir/korvalin.bst" "$WORK/other-korvalin.bst"
    play_recording "$dir" "$exe" "$recording"
    [ "$PLAYED_STATUS" = 2 ] || fail "$name ended the other game's recording with status $PLAYED_STATUS: $PLAYED_OUTPUT"
    case $PLAYED_OUTPUT in
    "$name: "*": line "*": the recording is of "*", not of $name") ;;
    *) fail "$name did not name the other game: $PLAYED_OUTPUT" ;;
    esac
    expect_only_files "$dir" korva.bst korvalin.bst
    grep -vE '^(program|file|end) ' "$recording" >"$WORK/as-script.txt"
    play_recording "$dir" "$exe" "$WORK/as-script.txt"
    [ "$PLAYED_STATUS" = 0 ] || fail "$name ended the recording's events with status $PLAYED_STATUS: $PLAYED_OUTPUT"
    [ -z "$PLAYED_OUTPUT" ] || fail "$name said: $PLAYED_OUTPUT"
    cmp -s "$dir/korva.bst" "$WORK/other-korva.bst" || fail "$name changed korva.bst"
    cmp -s "$dir/korvalin.bst" "$WORK/other-korvalin.bst" || fail "$name changed korvalin.bst"
    # The final shot only if the script got that far (a program that ends by
    # itself leaves the rest of a script unplayed).
    rm -f "$dir/session.png"
    expect_only_files "$dir" korva.bst korvalin.bst
    echo "$name refused the recording and played its events as a script: tables untouched"
}

# --- The ball of a korvalinx run ----------------------------------------------

# green_columns FILE X Y W H: the mean column (window pixels) of the ball's
# green (0, 170, 0 shown: green high, red and blue low) in the rectangle, or
# "none".
green_columns() {
    local file=$1 x=$2 y=$3 w=$4 h=$5
    local header
    header=$(od -An -v -tu4 --endian=big -N 100 "$file" | tr -s ' \n' ' ')
    # shellcheck disable=SC2086
    set -- $header
    local header_size=$1 byte_order=$8 bytes_per_line=${13} ncolours=${20}
    local start=$((header_size + ncolours * 12 + y * bytes_per_line))
    od -An -v -tu1 -w4 -j "$start" -N $((h * bytes_per_line)) "$file" |
        awk -v x0="$x" -v w="$w" -v perline=$((bytes_per_line / 4)) -v lsb=$((byte_order == 0)) '
            { column = (NR - 1) % perline
              if (column < x0 || column >= x0 + w) next
              if (lsb) { b = $1; g = $2; r = $3 } else { r = $2; g = $3; b = $4 }
              if (g >= 150 && r < 60 && b < 60) { n++; sum += column } }
            END { if (n) printf "%d\n", sum / n; else print "none" }'
}

# ball_x FILE: the ball's ballX (90..230) in a capture of a korvalinx run, in
# the picture set by picture_rect, or "none". Its body's middle row (179) is
# green from ballX - 20 to ballX - 3.
ball_x() {
    local row=$((PY + 179 * PH / 200)) mean
    mean=$(green_columns "$1" "$((PX + 62 * PW / 320))" "$row" "$((178 * PW / 320))" 2)
    [ "$mean" = none ] && { echo none; return; }
    echo $(( ((mean - PX) * 320 * 2 / PW + 23) / 2 ))
}

# expect_ball_at X WHAT: waits (up to 10 s) until the ball is within 3 pixels
# of X; WHAT tells what should have brought it there.
expect_ball_at() {
    local i got=none
    for i in $(seq 1 100); do
        capture "$WORK/ball.xwd"
        got=$(ball_x "$WORK/ball.xwd")
        if [ "$got" != none ] && [ "$got" -ge $(($1 - 3)) ] && [ "$got" -le $(($1 + 3)) ]; then return 0; fi
        sleep 0.1
    done
    fail "after $2 the ball is at $got, not $1"
}

# expect_ball_stays X WHAT: the ball is near X now and 0.5 s later.
expect_ball_stays() {
    expect_ball_at "$1" "$2"
    sleep 0.5
    expect_ball_at "$1" "$2 (half a second later)"
}
