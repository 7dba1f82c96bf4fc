#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# make test while every core of the machine is kept busy by other
# processes, as on a build machine that other jobs share: a test that passes
# only when it gets a CPU at once is a broken test. Runs make test ROUNDS
# times in a row (3 by default), each with its output kept in
# build/busy-test-N.log, and stops at the first round that fails; the status
# is 0 only when every round passed.
#
#   tools/busy-test.sh [ROUNDS] [MAKE_ARGUMENT]...      e.g. tools/busy-test.sh 3 JOBS=5
#
# One busy loop per core runs at the tests' own priority for the whole time.
set -eu
cd "$(dirname "$0")/.."
rounds=3
case "${1:-}" in
    '' | *[!0-9]*) ;;
    *) rounds=$1; shift ;;
esac
cores=$(nproc 2>/dev/null || echo 1)
busy=
stop_busy() {
    # shellcheck disable=SC2086
    [ -z "$busy" ] || kill $busy 2>/dev/null || true
    busy=
}
trap stop_busy EXIT
trap 'stop_busy; exit 130' INT TERM
for _ in $(seq 1 "$cores"); do
    sh -c 'while :; do :; done' &
    busy="$busy $!"
done
echo "busy-test: $cores busy loops, make test $rounds times"
mkdir -p build
round=1
while [ "$round" -le "$rounds" ]; do
    log="build/busy-test-$round.log"
    echo "== round $round of $rounds (load $(cut -d' ' -f1 /proc/loadavg)), output in $log"
    status=0
    make test "$@" >"$log" 2>&1 || status=$?
    # The summary's lines, from the stages' to the last one.
    sed -n '/^[a-z][a-z ]*: [0-9]* passed, [0-9]* failed/,$p' "$log" | tail -n 40
    if [ "$status" -ne 0 ]; then
        echo "busy-test: round $round of $rounds failed (make test: status $status)"
        exit 1
    fi
    round=$((round + 1))
done
echo "busy-test: make test passed $rounds times in a row with every core busy"
