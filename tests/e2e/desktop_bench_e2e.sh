#!/usr/bin/env bash
# The whole-program benchmark run briefly on its own X server: the probe must get every figure
# (a start that paints, keystrokes each followed by a repaint of the text box, a caret that
# blinks, the bare SDL window's start under it), and its own checks must hold: the text box holds exactly what was typed, and Esc ends
# the program with status 0 each time. Figures are not judged here; `make bench` reports them.
#
#   desktop_bench_e2e.sh BUILD_DIR
set -u
build=$1
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

table=$("$source_dir/bench/desktop_bench.sh" "$build" --starts 2 --typing-runs 1 --keystrokes 10 --typed 100 \
  --blink-runs 1 --blink-seconds 3 --settle-ms 500 --floor-starts 2 2>&1)
status=$?
echo "$table"
[[ $status -eq 0 ]] || fail "the benchmark ended with status $status"
for figure in "start to the first painted window" "the program's processor time until then" \
  "keystroke to repaint in the text box" "100 typed characters" "idle RSS with the demo page" \
  "CPU while the caret blinks 3 s" "floor: a bare SDL window's start to its first paint" "floor: its idle RSS"; do
  row=$(grep -F "| $figure" <<<"$table")
  if [[ -z $row ]]; then
    fail "no row for '$figure'"
  elif [[ $row == *"| — |"* ]]; then
    fail "no median for '$figure'"
  fi
done

if [[ $failures -gt 0 ]]; then
  echo "desktop bench e2e: 0 passed, 1 failed ($failures checks)"
  exit 1
fi
echo "desktop bench e2e: 1 passed, 0 failed"
