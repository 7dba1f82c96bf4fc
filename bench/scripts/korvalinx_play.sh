#!/bin/sh
# korvalinx play: frames per second of the frame code on the headless back end
# (goal >= 100000 on one core), and the pace of a real window under Xvfb while
# runs are played (goal: step period median 10.0..10.5 ms, 99th percentile
# <= 11.5 ms, CPU <= 10 % of a core).
#
#   korvalinx_play.sh BUILD_DIR [RUNNER]
#
# RUNNER is bench_runner (wall, CPU and frame-log figures); without it, or
# without Xvfb and xdotool, the window part is skipped.
set -eu
build=$(cd "${1:-build}" && pwd)
runner=${2:-$build/bench/bench_runner}

echo "-- headless frames of play, levels 1..2 (a new run every 60 s of play)"
taskset -c 0 "$build/bench/bench_play" --frames 2000000 --run-seconds 60 2>/dev/null ||
    "$build/bench/bench_play" --frames 2000000 --run-seconds 60
echo "-- headless frames of play, levels 1..10 (a new run every 300 s of play)"
taskset -c 0 "$build/bench/bench_play" --frames 2000000 --run-seconds 300 2>/dev/null ||
    "$build/bench/bench_play" --frames 2000000 --run-seconds 300

if [ ! -x "$runner" ] || ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
    echo "-- window: skipped (needs bench_runner, Xvfb and xdotool)"
    exit 0
fi

work=$(mktemp -d)
display=:$((90 + $$ % 100))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
sleep 1
export DISPLAY=$display SDL_AUDIODRIVER=dummy
cd "$work"
# Enter on the menu starts a run; the resting ball is worn down by the first
# square in about two seconds, the end effect plays and the menu returns, so
# an Enter every six seconds plays one run after another.
(
    sleep 2
    for _ in 1 2 3 4 5 6 7 8 9 10; do
        xdotool search --sync --name "Korva" windowfocus --sync key Return >/dev/null 2>&1 || true
        sleep 6
    done
    sleep 3
    # Back on the menu: Esc ends the program.
    xdotool search --name "Korva" windowfocus --sync key Escape >/dev/null 2>&1 || true
) &
driver=$!
echo "-- window under Xvfb, ten runs, --frame-log"
"$runner" --frame-log frames.txt --skip-us 2000000 -- "$build/korvalinx" --frame-log frames.txt || true
wait $driver 2>/dev/null || true
