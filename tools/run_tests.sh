#!/usr/bin/env bash
# Runs the tests of a ctest preset for a log that reads at a glance: each failure with its
# output, the tests that didn't run, and the closing summary. A passing test's lines are left
# out; ctest keeps every line in the build folder's Testing/Temporary/LastTest.log.
#
#   run_tests.sh PRESET JOBS [CTEST_ARGUMENTS...]
set -uo pipefail
preset=$1
jobs=$2
passed='^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* +Passed +[0-9.]+ sec$'
started='^ +Start +[0-9]+: '
ctest --preset "$preset" -j "$jobs" --output-on-failure "${@:3}" | grep --line-buffered -v -E "$passed|$started"
status=("${PIPESTATUS[@]}")
# ctest's status is the run's; grep's "no line kept" is not a failure.
exit "${status[0]}"
