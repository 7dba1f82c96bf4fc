#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The stages of make test and their summary (tools/test-stages.sh): a stage's
# tests are counted as passed, failed and skipped; a step that cannot be done
# (a download, a build) counts as one failure of its stage, told in one line
# with the step's own last complaint, and the stages after it are still
# summed; the last line is "N passed, N failed" and the status says whether
# everything passed.
#
#   test_stages.sh SOURCE_DIR
set -eu
stages="$(cd "$1" && pwd)/tools/test-stages.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
cd "$work"

# A CTest folder without CMake: two passing tests, a failing one, a skipped one.
mkdir tests-ok
cat >tests-ok/CTestTestfile.cmake <<'EOF'
add_test(first "true")
add_test(second "true")
add_test(broken "false")
add_test(left_out "sh" "-c" "exit 77")
set_tests_properties(left_out PROPERTIES SKIP_RETURN_CODE 77)
EOF
cp -r tests-ok fetched-late

sh "$stages" run tests tests-ok >run.out 2>&1 || fail "a stage with a failing test did not end with status 0"

# A step that fails as a download does: the tool's reason, then make's lines.
cat >complain.sh <<'EOF'
echo "compiling something" >&2
echo "build-deps.sh: no Debian source lists could be fetched (is the network down?)" >&2
echo "make[1]: *** [Makefile:170: windows] Error 1" >&2
echo "gmake: *** [Makefile:3: all] Error 2" >&2
exit 2
EOF
status=0
sh "$stages" step windows offline "the Windows build failed" -- sh complain.sh >step.out 2>step.err || status=$?
[ "$status" = 1 ] || fail "a failed step ended with status $status, not 1"
grep -q "no Debian source lists" step.err || fail "the step's complaint was not shown as it came: $(cat step.err)"

# A step that fails but lets its stage go on, then the stage's tests.
sh "$stages" try late fetched-late "the packages could not all be installed" -- sh -c 'echo "E: Unable to locate package wine" >&2; exit 100' \
    2>/dev/null || fail "try did not let the stage go on"
sh "$stages" run late fetched-late >/dev/null 2>&1

# A step that works leaves no trace; a stage that left nothing counts once.
sh "$stages" step quiet quiet "never said" -- true || fail "a step that worked failed"
[ ! -e quiet/test-stage.txt ] || fail "a step that worked marked its stage"
mkdir nothing && echo nothing >nothing/test-stage.txt

status=0
sh "$stages" summary tests-ok offline fetched-late quiet nothing no-such-folder >summary.txt || status=$?
[ "$status" = 1 ] || fail "the summary of failed stages ended with status $status"
expected='
tests: 2 passed, 1 failed, 1 skipped
    failed: broken
windows: 0 passed, 1 failed
    failed: the Windows build failed: build-deps.sh: no Debian source lists could be fetched (is the network down?)
late: 2 passed, 2 failed, 1 skipped
    failed: the packages could not all be installed: E: Unable to locate package wine
    failed: broken
nothing: 0 passed, 1 failed
    failed: the stage itself (it left no results)
4 passed, 5 failed'
[ "$(cat summary.txt)" = "$expected" ] || fail "the summary reads:
$(cat summary.txt)
--- not:
$expected"

# Forgotten, nothing is left to count; all passing gives status 0.
sh "$stages" forget offline nothing fetched-late
[ -z "$(ls offline nothing fetched-late | grep '^test-')" ] || fail "forget left $(ls offline nothing fetched-late)"
printf 'add_test(only "true")\n' >tests-ok/CTestTestfile.cmake
sh "$stages" run tests tests-ok >/dev/null 2>&1
sh "$stages" summary tests-ok offline >summary.txt || fail "a summary of passing stages failed: $(cat summary.txt)"
[ "$(tail -n 1 summary.txt)" = "1 passed, 0 failed" ] || fail "the last line is '$(tail -n 1 summary.txt)'"
echo "stages summed, failed steps told in one line each, the summary line last"
