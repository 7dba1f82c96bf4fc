#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The stages of `make test` and the one summary after them all.
#
#   test-stages.sh forget BUILD_DIR...              drop the counts of an earlier make test
#   test-stages.sh step NAME BUILD_DIR WHAT -- COMMAND...
#                                                   a step of a stage (a build, say): when
#                                                   it fails, the stage counts one failure,
#                                                   told as WHAT and why, and the status is 1
#   test-stages.sh try NAME BUILD_DIR WHAT -- COMMAND...
#                                                   the same, but the stage goes on (status 0)
#   test-stages.sh run NAME BUILD_DIR [CTEST_OPTION]...   run a stage's tests
#   test-stages.sh summary BUILD_DIR...             one line per stage, then
#                                                   "N passed, N failed"
#
# A stage keeps CTest's JUnit report in BUILD_DIR/test-results.xml, its name
# beside it and a line for each of its steps that failed, and always ends
# with status 0, so that a failing stage does not hide the ones after it; the
# summary's status says whether all passed. A stage that left neither a
# report nor a failed step counts as one failure.
set -eu
results=test-results.xml
failures=test-failures.txt

# outcomes FILE: "passed NAME", "failed NAME" or "skipped NAME" for each test
# of a report. A test that did not run is skipped when it asked to be (its
# skip code, or disabled), and failed otherwise (a missing program, say).
outcomes() {
    awk '
        function finish() { if (name != "") print outcome, name; name = "" }
        /<testcase / {
            finish()
            name = $0; sub(/.*<testcase name="/, "", name); sub(/".*/, "", name)
            gsub(/&quot;/, "\"", name); gsub(/&lt;/, "<", name); gsub(/&gt;/, ">", name); gsub(/&amp;/, "\\&", name)
            outcome = /status="run"/ ? "passed" : /status="fail"/ ? "failed" : "notrun"
        }
        /<skipped message=/ && outcome == "notrun" {
            outcome = /SKIP_RETURN_CODE|SKIP_REGULAR_EXPRESSION|Disabled/ ? "skipped" : "failed"
        }
        END { finish() }' "$1" | sed 's/^notrun /failed /'
}
count() { # count OUTCOMES KIND
    grep -c "^$2 " "$1" || true
}

# complaint FILE: the last line of a step's standard error that says what
# went wrong, leaving out make's own lines about the recipe that failed.
complaint() {
    grep -v -e '^g\{0,1\}make\(\[[0-9]*\]\)\{0,1\}: ' -e '^[[:space:]]*$' "$1" | tail -n 1 | cut -c 1-300
}

# step_command KEEP_GOING NAME BUILD_DIR WHAT -- COMMAND...
step_command() {
    keep_going=$1
    [ $# -ge 6 ] && [ "$5" = -- ] || { echo "usage: test-stages.sh step|try NAME BUILD_DIR WHAT -- COMMAND..." >&2; exit 2; }
    name=$2
    build=$3
    what=$4
    shift 5
    errors=$(mktemp)
    status_file=$(mktemp)
    # Its standard error is shown as it comes and kept for the reason.
    { "$@" 2>&1 1>&3 3>&- || echo $? >"$status_file"; } 3>&1 | tee "$errors" >&2
    status=$(cat "$status_file")
    why=$(complaint "$errors")
    rm -f "$errors" "$status_file"
    [ -n "$status" ] || return 0
    mkdir -p "$build"
    printf '%s\n' "$name" >"$build/test-stage.txt"
    printf '%s\n' "$what${why:+: $why}" >>"$build/$failures"
    echo "== $name: $what (status $status)" >&2
    [ "$keep_going" = yes ]
}

case "${1:-}" in
    forget)
        shift
        for build in "$@"; do
            rm -f "$build/$results" "$build/test-stage.txt" "$build/test-outcomes.txt" "$build/$failures"
        done
        ;;
    step)
        shift
        step_command no "$@"
        ;;
    try)
        shift
        step_command yes "$@"
        ;;
    run)
        [ $# -ge 3 ] || { echo "usage: test-stages.sh run NAME BUILD_DIR [CTEST_OPTION]..." >&2; exit 2; }
        name=$2
        build=$3
        shift 3
        rm -f "$build/$results"
        printf '%s\n' "$name" >"$build/test-stage.txt"
        echo "== $name ($build/)"
        (cd "$build" && ctest --output-on-failure --output-junit "$results" "$@") ||
            echo "== $name: some tests failed (see above)"
        ;;
    summary)
        shift
        passed=0 failed=0
        echo
        for build in "$@"; do
            [ -f "$build/test-stage.txt" ] || continue
            name=$(cat "$build/test-stage.txt")
            p=0 f=0 s=0 failing=
            if [ -f "$build/$results" ]; then
                outcomes "$build/$results" >"$build/test-outcomes.txt"
                p=$(count "$build/test-outcomes.txt" passed)
                f=$(count "$build/test-outcomes.txt" failed)
                s=$(count "$build/test-outcomes.txt" skipped)
                failing=$(sed -n 's/^failed /    failed: /p' "$build/test-outcomes.txt")
            fi
            if [ -s "$build/$failures" ]; then
                f=$((f + $(wc -l <"$build/$failures")))
                failing="$(sed 's/^/    failed: /' "$build/$failures")${failing:+
$failing}"
            elif [ ! -f "$build/$results" ]; then
                f=1 failing="    failed: the stage itself (it left no results)"
            fi
            line="$name: $p passed, $f failed"
            [ "$s" -eq 0 ] || line="$line, $s skipped"
            echo "$line"
            [ -z "$failing" ] || printf '%s\n' "$failing"
            passed=$((passed + p))
            failed=$((failed + f))
        done
        echo "$passed passed, $failed failed"
        [ "$failed" -eq 0 ]
        ;;
    *)
        echo "usage: test-stages.sh forget|step|try|run|summary ..." >&2
        exit 2
        ;;
esac
