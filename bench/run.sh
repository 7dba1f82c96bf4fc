#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs every benchmark against the programs in BUILD_DIR (default: build; a
# Release build gives the figures worth quoting) and prints the figures of
# each, then one Markdown table: figure, goal, measured, met. The table is
# also written to BUILD_DIR/bench-table.md. A part that could not be
# measured (a program that failed, a tool that is missing, a figure left
# out) is named at the end with why, and the status is then 1.
#
#   bench/run.sh [BUILD_DIR]
#
# Headless figures run pinned to one core (taskset, where there is one). The
# real-window figures need Xvfb (and xdotool for the game played with keys;
# evilwm, a small window manager, for fullscreen: without one the X server
# leaves a window its size); the browser's, the web build (KL_WEB_BUILD, or
# build-web/ beside this folder), Chromium and python3-selenium.
#
# The window figures of the games are also given as ratios to a floor,
# bench_floor: a plain SDL program that paces as the games do and draws
# nothing, or only the pixels the menu's stars change. Games and floors run
# in turn, one after the other, in every repeat, so that both see the same
# load from the rest of the machine; a ratio is the median of the repeats'.
set -eu
build=$(cd "${1:-build}" && pwd)
bench_dir=$(cd "$(dirname "$0")" && pwd)
runner="$build/bench/bench_runner"
for program in "$runner" "$build/bench/bench_play" "$build/bench/bench_classic" "$build/bench/bench_floor" \
    "$build/korvalinx"; do
    [ -x "$program" ] || { echo "bench/run.sh: $program is missing; build first" >&2; exit 2; }
done
work=$(mktemp -d)
xvfb=
wm=
busy=
cleanup() {
    for pid in $busy $wm $xvfb; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
cd "$work"
# The games read the player's settings (window size, scaling, fullscreen):
# the benchmarks run with the defaults, whatever this user has set.
export XDG_CONFIG_HOME="$work/config"
# Other jobs on the machine show in the window figures as waits for a CPU.
load_at_start=$(cut -d' ' -f1 /proc/loadavg 2>/dev/null || echo unknown)
# The programs run here as `make play` runs them: beside the title picture.
if [ -f "$build/play/korvalin.ttl" ]; then cp "$build/play/korvalin.ttl" .; fi

if taskset -c 0 true 2>/dev/null; then
    pin() { taskset -c 0 "$@"; }
else
    pin() { "$@"; }
fi

# figure FILE NAME: the value of "NAME value" in FILE (empty when missing).
figure() {
    awk -v name="$2" '$1 == name { print $2; exit }' "$1"
}

# A part that could not be measured is told as it happens and once more at
# the end, with why; then run.sh ends with status 1.
failed_parts="$work/failed-parts.txt"
: >"$failed_parts"
# part_failed NAME WHY
part_failed() {
    echo "   $1 failed: $2" >&2
    printf '%s: %s\n' "$1" "$2" >>"$failed_parts"
}

# run_once NAME COMMAND...: runs a benchmark into NAME.txt and NAME.err; a
# run that fails is a failed part, told by the last line of its standard
# error.
# (POSIX sh has no local variables: these names are run_once's own.)
run_once() {
    once_name=$1
    shift
    once_status=0
    "$@" >"$once_name.txt" 2>"$once_name.err" || once_status=$?
    [ "$once_status" -eq 0 ] && return 0
    once_why=$(grep -v '^[[:space:]]*$' "$once_name.err" | tail -n 1)
    part_failed "$once_name" "exit status $once_status${once_why:+: $once_why}"
}

# run NAME COMMAND...: runs a benchmark, keeps its figures in NAME.txt and
# shows them.
run() {
    echo "== $1"
    run_once "$@"
    sed 's/^/   /' "$1.txt"
}

# run_median NAME KEY COMMAND...: runs a benchmark five times and keeps, as
# NAME.txt, the run whose figure KEY is the median: other jobs on the CPU
# only ever slow a run down, and by a different amount each minute.
run_median() {
    name=$1
    key=$2
    shift 2
    echo "== $name (median of 5 by $key)"
    for k in 1 2 3 4 5; do
        run_once "$name-$k" "$@"
        echo "   run $k: $key $(figure "$name-$k.txt" "$key")"
    done
    median=$(for k in 1 2 3 4 5; do echo "$(figure "$name-$k.txt" "$key") $k"; done | sort -g | sed -n 3p | cut -d' ' -f2)
    cp "$name-$median.txt" "$name.txt"
    cp "$name-$median.err" "$name.err"
    sed 's/^/   /' "$name.txt"
}

table="$work/table.md"
printf '| Figure | Goal | Measured | Met |\n| --- | --- | --- | --- |\n' >"$table"

# row FIGURE GOAL VALUE UNIT TEST [A [B]]: one line of the table. TEST is ge
# (VALUE >= A), le (VALUE <= A), within (A <= VALUE <= B, with VALUE taken to
# the goal's 0.1: a step's period is the goal's plus the difference of two
# wake-up delays, so a median of 19.999 ms is a period of 20.0 ms) or none.
row() {
    [ -n "$3" ] || printf 'a figure: "%s" was not measured\n' "$1" >>"$failed_parts"
    awk -v figure="$1" -v goal="$2" -v value="$3" -v unit="$4" -v test="$5" -v a="${6:-}" -v b="${7:-}" 'BEGIN {
        if (value == "") { printf "| %s | %s | not measured | no |\n", figure, goal; exit }
        met = "—"
        if (test == "ge") met = (value + 0 >= a + 0) ? "yes" : "no"
        if (test == "le") met = (value + 0 <= a + 0) ? "yes" : "no"
        tenths = int(value * 10 + 0.5) / 10
        if (test == "within") met = (tenths >= a + 0 && tenths <= b + 0) ? "yes" : "no"
        printf "| %s | %s | %s%s | %s |\n", figure, goal, value, unit, met
    }' >>"$table"
}

# --- Headless: what the code can do when nothing waits -------------------

echo "at 3000 shot end.png" >menu.txt
run_median menu-headless steps_per_s pin "$runner" --steps 300000 -- "$build/korvalinx" --headless menu.txt
run_median play-headless frames_per_s pin "$runner" -- "$build/bench/bench_play" --frames 2000000 --run-seconds 60
run_median play-headless-high frames_per_s pin "$runner" -- "$build/bench/bench_play" --frames 2000000 \
    --run-seconds 300
run_median classic-headless passes_per_s pin "$runner" -- "$build/bench/bench_classic" --passes 1000000

row "korvalinx menu, headless: star steps per second (one core)" "≥ 1 000 000" \
    "$(figure menu-headless.txt steps_per_s)" "" ge 1000000
row "korvalinx play, headless, levels 1–2: frames per second (one core)" "≥ 700 000" \
    "$(figure play-headless.txt frames_per_s)" "" ge 700000
row "korvalinx play, headless, levels 1–$(figure play-headless-high.txt highest_level): frames per second (one core)" \
    "≥ 700 000" "$(figure play-headless-high.txt frames_per_s)" "" ge 700000
row "korvalinx-classic play, headless: passes per second (one core)" "— (50 needed)" \
    "$(figure classic-headless.txt passes_per_s)" "" none
row "korvalinx peak memory, headless menu" "—" "$(figure menu-headless.txt peak_rss_kb)" " KiB" none

# --- Real window under Xvfb: pace, CPU share, start-up ------------------

if command -v Xvfb >/dev/null 2>&1; then
    # A screen of 1920x1080 for the fullscreen figures.
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>display 2>xvfb.log &
    xvfb=$!
    for _ in $(seq 1 100); do
        [ -s display ] && break
        sleep 0.1
    done
fi
if [ -n "$xvfb" ] && [ -s display ]; then
    export DISPLAY=":$(tr -d '\n' <display)" SDL_AUDIODRIVER=dummy
    if command -v evilwm >/dev/null 2>&1; then
        # The X server's built-in font: nothing more to install.
        evilwm -fn fixed >wm.log 2>&1 &
        wm=$!
        sleep 0.5
    fi

    # Start-up: from the start of the process to the end of its first star
    # step, which comes after the first picture of the menu was presented.
    # The frame log counts from the back end's start; the time from exec to
    # there is taken as that of a run that only prints its version (an upper
    # bound: that run also ends the process).
    for k in 1 2 3 4 5; do
        run "version-$k" "$runner" -- "$build/korvalinx" --version
        run "start-$k" "$runner" --frame-log "start-$k.log" --stop-after 1 -- "$build/korvalinx" --frame-log "start-$k.log"
        awk -v exec_s="$(figure "version-$k.txt" wall_s)" -v first="$(figure "start-$k.txt" first_step_end_ms)" \
            'BEGIN { if (exec_s != "" && first != "") printf "%.1f\n", exec_s * 1000 + first }' >>startup.ms
    done
    startup_median=$(sort -n startup.ms | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)] }')
    startup_worst=$(sort -n startup.ms | tail -n 1)
    echo "== start-up, ms (five runs): $(tr '\n' ' ' <startup.ms)"

    run menu-window "$runner" --frame-log menu.log --skip-us 1000000 --stop-after 10 -- \
        "$build/korvalinx" --frame-log menu.log
    # Play starts after the run's one-second set-up; the figures count from 2 s.
    run play-window "$runner" --frame-log play.log --skip-us 2000000 --stop-after 12 -- \
        "$build/bench/bench_play" --window --frame-log play.log --sound-log play-sound.txt --tone-every 7 \
        --frames 100000000
    sed 's/^/   /' play-sound.txt 2>/dev/null || true
    run classic-window "$runner" --frame-log classic.log --skip-us 2000000 --stop-after 12 -- \
        "$build/bench/bench_classic" --window --frame-log classic.log --passes 100000000

    if command -v xdotool >/dev/null 2>&1; then
        # The game itself, as played: Enter on the menu starts a run, which
        # the resting ball loses in a few seconds; its end effect (and name
        # entry, which the next Enter answers) leads back to the menu. The
        # frame log then holds waits besides steps, so only the CPU share
        # counts here.
        (
            sleep 2
            for _ in 1 2 3; do
                xdotool search --sync --name "^Korva Linx\$" windowfocus --sync key Return >/dev/null 2>&1 || true
                sleep 6
            done
        ) &
        driver=$!
        run game-window "$runner" --frame-log game.log --stop-after 20 -- "$build/korvalinx" --frame-log game.log
        wait "$driver" 2>/dev/null || true
    else
        part_failed game-window "xdotool is not installed (make deps-bench installs it)"
    fi

    # Games and floors in turn. Each run's CPU share counts from 1.5 s on
    # (after start-up; play's set-up takes the first second).
    repeats=5
    for r in $(seq 1 $repeats); do
        for target in menu floor-stars floor-none play menu-silent; do
            case $target in
            menu) command="$build/korvalinx" ;;
            menu-silent) command="$build/korvalinx --no-sound" ;;
            floor-stars) command="$build/bench/bench_floor --stars" ;;
            floor-none) command="$build/bench/bench_floor" ;;
            play) command="$build/bench/bench_play --window --frames 100000000" ;;
            esac
            # shellcheck disable=SC2086
            run "cmp-$target-window-$r" "$runner" --skip-us 1500000 --stop-after 7 -- $command
            case $target in play | menu-silent) continue ;; esac
            # shellcheck disable=SC2086
            run "cmp-$target-full-$r" "$runner" --skip-us 1500000 --stop-after 7 -- $command --fullscreen
        done
    done
    # share TARGET: the settled CPU shares of the repeats, one a line.
    shares() {
        for r in $(seq 1 $repeats); do figure "cmp-$1-$r.txt" settled_cpu_share_pct; done
    }
    median() {
        sort -n | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)] }'
    }
    # ratio GAME FLOOR [KEY]: the median of the repeats' ratios of GAME's
    # figure KEY (default: the whole process's share) to the floor's share,
    # to two places.
    ratio() {
        for r in $(seq 1 $repeats); do
            awk -v game="$(figure "cmp-$1-$r.txt" "${3:-settled_cpu_share_pct}")" \
                -v floor="$(figure "cmp-$2-$r.txt" settled_cpu_share_pct)" \
                'BEGIN { if (game != "" && floor + 0 > 0) printf "%.2f\n", game / floor }'
        done | median
    }
    # others TARGET: the median over the repeats of the share of the threads
    # besides the main one (the sound device's callback).
    others() {
        for r in $(seq 1 $repeats); do
            awk -v all="$(figure "cmp-$1-$r.txt" settled_cpu_share_pct)" \
                -v main="$(figure "cmp-$1-$r.txt" settled_main_thread_cpu_share_pct)" \
                'BEGIN { if (all != "" && main != "") printf "%.2f\n", all - main }'
        done | median
    }
    for t in menu-window menu-silent-window floor-stars-window floor-none-window play-window menu-full \
        floor-stars-full floor-none-full; do
        echo "== CPU share of $t, repeat by repeat: $(shares $t | tr '\n' ' ')"
    done

    # Sound on a fully loaded machine: a busy loop on every core for the
    # whole minute, the game playing with a beep every 7 frames.
    for _ in $(seq 1 "$(nproc 2>/dev/null || echo 1)"); do
        sh -c 'while :; do :; done' &
        busy="$busy $!"
    done
    run sound-loaded "$runner" --stop-after 60 -- "$build/bench/bench_play" --window --sound-log sound-loaded-log.txt \
        --tone-every 7 --frames 100000000
    # shellcheck disable=SC2086
    kill $busy 2>/dev/null || true
    busy=
    sed 's/^/   /' sound-loaded-log.txt 2>/dev/null || true

    row "korvalinx start to first presented frame (median of 5; worst $startup_worst ms)" "≤ 250 ms" \
        "$startup_median" " ms" le 250
    m=menu-window.txt
    row "korvalinx menu, window, 10 s: step period median" "10.0–10.5 ms" "$(figure $m period_median_ms)" " ms" \
        within 10.0 10.5
    row "korvalinx menu, window: step period 99th percentile" "≤ 11.5 ms" "$(figure $m period_p99_ms)" " ms" le 11.5
    row "korvalinx menu, window: longest step after the first second" "≤ 20 ms" "$(figure $m period_max_ms)" " ms" \
        le 20
    row "korvalinx menu, window: CPU share of the whole run (start-up included)" "≤ 10 % of a core" \
        "$(figure $m cpu_share_pct)" " %" le 10
    row "korvalinx peak memory, window" "—" "$(figure $m peak_rss_kb)" " KiB" none
    p=play-window.txt
    row "korvalinx play, window, 10 s of a run: frame period median" "10.0–10.5 ms" \
        "$(figure $p period_median_ms)" " ms" within 10.0 10.5
    row "korvalinx play, window: frame period 99th percentile" "≤ 11.5 ms" "$(figure $p period_p99_ms)" " ms" \
        le 11.5
    row "korvalinx play, window: longest frame" "≤ 20 ms" "$(figure $p period_max_ms)" " ms" le 20
    row "korvalinx play, window: CPU share during the run" "≤ 10 % of a core" \
        "$(figure $p settled_cpu_share_pct)" " %" le 10
    row "korvalinx itself, window, 20 s with three runs begun by Enter: CPU share" "≤ 10 % of a core" \
        "$(figure game-window.txt cpu_share_pct 2>/dev/null)" " %" le 10
    c=classic-window.txt
    row "korvalinx-classic play, window, 10 s of a run: pass period median" "20 ms (20.0–20.5)" \
        "$(figure $c period_median_ms)" " ms" within 20.0 20.5
    row "korvalinx-classic play, window: pass period 99th percentile" "≤ 21.5 ms" \
        "$(figure $c period_p99_ms)" " ms" le 21.5
    row "korvalinx-classic play, window: longest pass" "≤ 40 ms" "$(figure $c period_max_ms)" " ms" le 40
    row "korvalinx-classic play, window: CPU share during the run" "—" \
        "$(figure $c settled_cpu_share_pct)" " %" none
    row "korvalinx-classic peak memory, window" "—" "$(figure $c peak_rss_kb)" " KiB" none
    row "korvalinx menu, 960×720: CPU share (median of $repeats)" "—" "$(shares menu-window | median)" " %" none
    row "floor drawing the stars' pixels, 960×720: CPU share" "—" "$(shares floor-stars-window | median)" " %" none
    row "floor drawing nothing, 960×720: CPU share" "—" "$(shares floor-none-window | median)" " %" none
    row "korvalinx menu CPU ÷ changed-pixels floor, 960×720" "≤ 1.3" "$(ratio menu-window floor-stars-window)" "" \
        le 1.3
    row "korvalinx menu CPU ÷ draw-nothing floor, 960×720" "—" "$(ratio menu-window floor-none-window)" "" none
    row "korvalinx menu without its sound device (--no-sound) ÷ changed-pixels floor, 960×720" "—" \
        "$(ratio menu-silent-window floor-stars-window)" "" none
    row "korvalinx menu, main thread alone ÷ changed-pixels floor, 960×720" "—" \
        "$(ratio menu-window floor-stars-window settled_main_thread_cpu_share_pct)" "" none
    row "korvalinx menu, 960×720: threads besides the main one (the sound callback, every 5.3 ms)" "—" \
        "$(others menu-window)" " %" none
    row "korvalinx menu, fullscreen 1920×1080: CPU share" "—" "$(shares menu-full | median)" " %" none
    row "floor drawing the stars' pixels, fullscreen: CPU share" "—" "$(shares floor-stars-full | median)" " %" none
    row "korvalinx menu CPU ÷ changed-pixels floor, fullscreen 1920×1080" "≤ 1.3" \
        "$(ratio menu-full floor-stars-full)" "" le 1.3
    row "korvalinx menu CPU ÷ draw-nothing floor, fullscreen" "—" "$(ratio menu-full floor-none-full)" "" none
    row "korvalinx run, 960×720: CPU share (median of $repeats)" "≤ 2.5 % of a core" "$(shares play-window | median)" \
        " %" le 2.5
    row "korvalinx run CPU ÷ changed-pixels floor, 960×720" "—" "$(ratio play-window floor-stars-window)" "" none
    row "korvalinx run, 960×720: threads besides the main one (the sound callback)" "—" "$(others play-window)" " %" \
        none
    s=play-sound.txt
    row "sound: tone request to first sample, median (a run, 10 s)" "—" "$(figure $s tone_latency_median_ms)" " ms" none
    row "sound: tone request to first sample, maximum (a run, 10 s)" "≤ 6 ms" "$(figure $s tone_latency_max_ms)" " ms" \
        le 6
    l=sound-loaded-log.txt
    row "sound, every core busy, 60 s of play: late callbacks (of $(figure $l callbacks))" "0" \
        "$(figure $l late_callbacks)" "" le 0
    row "sound, every core busy: longest time between callbacks (period $(figure $l callback_period_ms) ms)" "—" \
        "$(figure $l longest_interval_ms)" " ms" none
    row "sound, every core busy: tone request to first sample, maximum ($(figure $l tones_from_silence) tones)" \
        "≤ 6 ms" "$(figure $l tone_latency_max_ms)" " ms" le 6
else
    part_failed window "no X server: Xvfb is not installed or did not start (make deps-bench installs it)"
fi

# --- The world table's server against its floor (bench/server_bench.sh) ----

if [ -x "$build/server/korvalinx-server" ] && [ -x "$build/bench/bench_server_load" ]; then
    run server sh "$bench_dir/server_bench.sh" "$build"
    for database in sqlite postgres; do
        grep -q "^${database}_server_per_s_c1 [0-9]" server.txt ||
            { part_failed "server ($database)" "no figures for $database (server.err says why)"; continue; }
        for clients in 1 4 16; do
            f() { figure server.txt "${database}_$1_c$clients"; }
            row "world table, $database, $clients clients: verified runs per second (p50 $(f server_p50_ms) ms, p99 $(f server_p99_ms) ms)" \
                "—" "$(f server_per_s)" "" none
            row "world table, $database, $clients clients: floor without replays, runs per second (p50 $(f floor_p50_ms) ms, p99 $(f floor_p99_ms) ms)" \
                "—" "$(f floor_per_s)" "" none
            row "world table, $database, $clients clients: server ÷ floor (median of the rounds: $(f ratios))" "≥ 0.5" \
                "$(awk -v a="$(f ratio)" 'BEGIN { if (a != "") printf "%.2f", a }')" "" ge 0.5
        done
    done
    row "world table: a replay's CPU per second of the session it replays ($(figure server.txt replay_session_s) s sessions)" \
        "≤ 200 µs (1/5000)" "$(figure server.txt replay_cpu_us_per_session_s)" " µs" le 200
else
    part_failed server "no korvalinx-server or bench_server_load in $build (a build with KL_SERVER=ON has them)"
fi

# --- The browser: the web build (make web) in headless Chromium -----------

web_build=${KL_WEB_BUILD:-$bench_dir/../build-web}
python=$(command -v /usr/bin/python3 || command -v python3)
if [ ! -f "$web_build/korvalinx.wasm" ]; then
    part_failed web "no web build in $web_build (make web-build)"
elif ! "$python" -c "import selenium" 2>/dev/null; then
    part_failed web "python3-selenium is not installed (make deps-bench installs it)"
else
    run web "$python" "$bench_dir/web_bench.py" "$web_build"
    w=web.txt
    kilobytes() { awk -v name="$1" '$1 == name { printf "%.1f", $2 / 1000 }' "$w"; }
    # spread FIGURE: "least–greatest" of the rounds.
    spread() { echo "$(figure $w "$1_min")–$(figure $w "$1_max")"; }
    rounds=$(figure $w rounds)
    row "browser: korvalinx page, everything it loads with its worker and manifest, gzip-compressed" "≤ 150 kB" \
        "$(kilobytes transfer_gzip_bytes_korvalinx)" " kB" le 150
    row "browser: korvalinx-classic page, everything it loads with its worker and manifest, gzip-compressed" "≤ 150 kB" \
        "$(kilobytes transfer_gzip_bytes_korvalinx_classic)" " kB" le 150
    row "browser: a first visit to korvalinx's page, all it transfers with the worker's copy of both games ($(figure $w first_visit_files) files), gzip-compressed" \
        "—" "$(kilobytes first_visit_gzip_bytes)" " kB" none
    row "browser: page open to the menu's first frame, online (median of 5; worst $(figure $w first_frame_worst_ms) ms)" \
        "≤ 150 ms" "$(figure $w first_frame_median_ms)" " ms" le 150
    if grep -q '^offline_first_frame_median_ms ' $w; then
        row "browser: the same offline, from the worker's cache (median of 5; worst $(figure $w offline_first_frame_worst_ms) ms)" \
            "≤ 150 ms" "$(figure $w offline_first_frame_median_ms)" " ms" le 150
    fi
    row "browser: korvalinx menu with its sound, $rounds rounds of 8 s: step period median" "10.0–10.5 ms" \
        "$(figure $w period_median_ms)" " ms" within 10.0 10.5
    row "browser: korvalinx menu: step period 99th percentile" "≤ 12 ms" "$(figure $w period_p99_ms)" " ms" le 12
    row "browser: korvalinx menu with its sound: renderer, GPU and audio process CPU ÷ the same for the floor page (median of $rounds rounds in turn; spread $(spread menu_over_floor_cpu))" \
        "≤ 1.3" "$(figure $w menu_over_floor_cpu)" "" le 1.3
    row "browser: korvalinx menu with its sound: renderer, GPU and audio process CPU (spread $(spread menu_cpu_pct) %)" \
        "—" "$(figure $w menu_cpu_pct)" " %" none
    row "browser: korvalinx menu: CPU of the page's process (spread $(spread menu_cpu_page_process_pct) %)" "—" \
        "$(figure $w menu_cpu_page_process_pct)" " %" none
    row "browser: korvalinx menu: CPU of the page's main thread" "—" "$(figure $w menu_cpu_page_main_thread_pct)" " %" none
    row "browser: korvalinx menu: CPU of Chromium's GPU process (software compositing)" "—" \
        "$(figure $w menu_cpu_gpu_process_pct)" " %" none
    row "browser: korvalinx menu: CPU of Chromium's audio process" "—" "$(figure $w menu_cpu_audio_process_pct)" " %" none
    row "browser: floor page moving the menu's stars in a canvas of $(figure $w canvas_pixels), its audio running: renderer, GPU and audio process CPU (spread $(spread canvas_floor_cpu_pct) %)" \
        "—" "$(figure $w canvas_floor_cpu_pct)" " %" none
    row "browser: the floor page: CPU of its process" "—" "$(figure $w canvas_floor_cpu_page_process_pct)" " %" none
    row "browser: the floor page: CPU of Chromium's GPU process" "—" "$(figure $w canvas_floor_cpu_gpu_process_pct)" " %" \
        none
    row "browser: korvalinx menu, every core busy: step period median" "10.0–10.5 ms" \
        "$(figure $w busy_period_median_ms)" " ms" within 10.0 10.5
    row "browser: korvalinx menu, every core busy: step period 99th percentile" "—" \
        "$(figure $w busy_period_p99_ms)" " ms" none
    row "browser: korvalinx menu, headless script: star steps per second" "≥ 50 000" \
        "$(figure $w headless_steps_per_s)" "" ge 50000
fi

load_at_end=$(cut -d' ' -f1 /proc/loadavg 2>/dev/null || echo unknown)
# The table is kept in the build folder and is the last thing printed.
{
    echo "$(nproc 2>/dev/null || echo '?') CPUs online; load average $load_at_start at the start, $load_at_end at the end."
    echo
    cat "$table"
} >"$build/bench-table.md"
echo
echo "== the figures (also in $build/bench-table.md)"
cat "$build/bench-table.md"
if [ -s "$failed_parts" ]; then
    echo
    echo "bench/run.sh: $(wc -l <"$failed_parts") part(s) could not be measured:" >&2
    sed 's/^/  /' "$failed_parts" >&2
    exit 1
fi
