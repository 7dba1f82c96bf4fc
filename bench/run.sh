#!/bin/sh
# Runs every benchmark against the programs in BUILD_DIR (default: build) and
# prints one block of figures per benchmark. Real-window benchmarks need Xvfb;
# they are skipped when it is missing.
set -eu
build=$(cd "${1:-build}" && pwd)
runner="$build/bench/bench_runner"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

echo "== korvalinx, headless, star steps in the menu (goal >= 200000/s)"
echo "at 3000 shot end.png" > menu.txt
"$runner" --steps 300000 -- "$build/korvalinx" --headless menu.txt

for script in "$(dirname "$0")"/scripts/*.sh; do
    [ -e "$script" ] || continue
    echo "== $(basename "$script" .sh)"
    sh "$script" "$build" "$runner"
done
