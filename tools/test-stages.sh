#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The stages of `make test` and the one summary after them all.
#
#   test-stages.sh forget BUILD_DIR...              drop the counts of an earlier make test
#   test-stages.sh run NAME BUILD_DIR [CTEST_OPTION]...   run a stage's tests
#   test-stages.sh summary BUILD_DIR...             one line per stage, then
#                                                   "N passed, N failed"
#
# A stage keeps CTest's JUnit report in BUILD_DIR/test-results.xml and its
# name beside it, and always ends with status 0, so that a failing stage
# does not hide the ones after it; the summary's status says whether all
# passed. A stage that left no report counts as one failure.
set -eu
results=test-results.xml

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

case "${1:-}" in
    forget)
        shift
        for build in "$@"; do rm -f "$build/$results" "$build/test-stage.txt" "$build/test-outcomes.txt"; done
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
            if [ -f "$build/$results" ]; then
                outcomes "$build/$results" >"$build/test-outcomes.txt"
                p=$(count "$build/test-outcomes.txt" passed)
                f=$(count "$build/test-outcomes.txt" failed)
                s=$(count "$build/test-outcomes.txt" skipped)
                failing=$(sed -n 's/^failed /    failed: /p' "$build/test-outcomes.txt")
            else
                p=0 f=1 s=0 failing="    failed: the stage itself (it left no results)"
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
        echo "usage: test-stages.sh forget|run|summary ..." >&2
        exit 2
        ;;
esac
