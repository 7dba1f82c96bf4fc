#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The world table's figures (bench/run.sh runs this): verified submissions
# per second and their latency at 1, 4 and 16 clients, with SQLite and with
# PostgreSQL, for korvalinx-server and for its floor (bench_server_floor:
# the same HTTP library and rows, no replay); and the CPU a replay costs per
# second of the session. Prints "NAME value" lines: each figure the median
# of ROUNDS rounds (default 5), server and floor measured in turn in each,
# and the ratio the median of the rounds' ratios (a round's two saw about
# the same load from the rest of a shared machine).
#
#   bench/server_bench.sh BUILD_DIR [ROUNDS]
set -eu
build=$(cd "$1" && pwd)
rounds=${2:-5}
server="$build/server/korvalinx-server"
floor="$build/bench/bench_server_floor"
load="$build/bench/bench_server_load"
for program in "$server" "$floor" "$load"; do
    [ -x "$program" ] || { echo "server_bench.sh: $program is missing" >&2; exit 2; }
done
work=$(mktemp -d /tmp/korvalinx-server-bench-XXXXXX)
chmod 755 "$work"
pid=
pg_bin=
# The words that run a command as the scratch folder's owner: none, or
# setpriv as nobody under root.
owner=
as_owner() { $owner "$@"; }
cleanup() {
    [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
    if [ -n "$pg_bin" ]; then as_owner "$pg_bin/pg_ctl" -D "$work/pg" -m immediate -w stop >/dev/null 2>&1 || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

# A PostgreSQL server of its own in the scratch folder, on its socket only
# (as nobody under root, as PostgreSQL will not run as root).
for version in 17 16 15 14 13; do
    if [ -x "/usr/lib/postgresql/$version/bin/initdb" ]; then pg_bin="/usr/lib/postgresql/$version/bin"; break; fi
done
if [ -n "$pg_bin" ]; then
    if [ "$(id -u)" = 0 ]; then
        chown nobody "$work"
        owner="setpriv --reuid=nobody --regid=nogroup --clear-groups --"
    fi
    if as_owner "$pg_bin/initdb" -D "$work/pg" -U postgres -A trust -E UTF8 --locale=C >"$work/initdb.log" 2>&1 &&
        as_owner "$pg_bin/pg_ctl" -D "$work/pg" -o "-k $work -c listen_addresses=''" -l "$work/pg.log" -w start \
            >/dev/null 2>&1; then
        :
    else
        echo "server_bench.sh: PostgreSQL did not start; its figures are left out" >&2
        pg_bin=
    fi
fi
databases=sqlite
[ -z "$pg_bin" ] || databases="sqlite postgres"

# start PROGRAM DATABASE OPTIONS...: the program in the background; sets pid
# (the program's own: a simple command, which setpriv replaces with the
# program, never a function's subshell, which a kill would leave it
# outliving) and port once it listens.
start() {
    program=$1
    shift
    fifo="$work/out.$$"
    rm -f "$fifo"
    mkfifo "$fifo"
    $owner "$program" --listen 127.0.0.1:0 "$@" >"$fifo" 2>>"$work/server.err" &
    pid=$!
    read -r line <"$fifo"
    port=${line##*:}
    port=${port%%/*}
    rm -f "$fifo"
}
stop() {
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    pid=
}

# median FILE: the median of the numbers in FILE, one a line.
median() { sort -g "$1" | awk '{ v[NR] = $1 } END { if (NR) print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

take=0
for database in $databases; do
    for clients in 1 4 16; do
        runs=$((clients * 40))
        [ "$runs" -ge 200 ] || runs=200
        rm -f "$work"/figure-*
        for round in $(seq "$rounds"); do
            for target in server floor; do
                take=$((take + 1))
                if [ "$database" = sqlite ]; then
                    place="$work/world-$take.db"
                else
                    as_owner "$pg_bin/psql" -X -q -h "$work" -U postgres -d postgres -c "CREATE DATABASE w$take" >/dev/null
                    place="postgresql:///w$take?host=$work&user=postgres"
                fi
                if [ "$target" = server ]; then
                    start "$server" --database "$place" --submissions-per-minute 0 --requests-per-minute 0 \
                        --threads 32 --replay-workers "$(nproc 2>/dev/null || echo 4)"
                else
                    start "$floor" --database "$place" --threads 32
                fi
                "$load" --port "$port" --clients "$clients" --runs "$runs" --tag "b$take" >"$work/load.txt" || true
                stop
                for key in per_s p50_ms p99_ms failed; do
                    awk -v k=$key '$1 == k { print $2 }' "$work/load.txt" >>"$work/figure-${target}_$key"
                done
                rm -f "$work/world-$take.db"*
            done
            paste "$work/figure-server_per_s" "$work/figure-floor_per_s" | tail -n 1 |
                awk '$2 > 0 { printf "%.3f\n", $1 / $2 }' >>"$work/figure-ratio"
        done
        for target in server floor; do
            for key in per_s p50_ms p99_ms failed; do
                echo "${database}_${target}_${key}_c$clients $(median "$work/figure-${target}_$key")"
            done
        done
        echo "${database}_ratio_c$clients $(median "$work/figure-ratio")"
        echo "${database}_ratios_c$clients $(tr '\n' ' ' <"$work/figure-ratio" | sed 's/ $//; s/ /,/g')"
    done
done

# The replay's own cost: long sessions, one at a time.
start "$server" --database "$work/cost.db" --submissions-per-minute 0
"$load" --port "$port" --cost
stop
