#!/usr/bin/env bash
# Runs the benchmark program five times over and prints one table: each case's median, and
# beside a case that has one, the floor it is measured against (the page file read whole for a
# paint, the save's own durable write sequence with the same bytes for a snapshot) with the
# ratio of the two. A second table takes each page paint apart: its read floors, its draw step
# and the editor's own repaint.
#
#   bench_report.sh KOMALORE_BENCH [extra benchmark flags...]
set -euo pipefail
bench=$1
shift
csv=$(mktemp)
trap 'rm -f "$csv"' EXIT
# Every repetition goes to the file, not only the aggregates: a case's label (the sparse page's
# first paint) is on its repetitions' rows.
"$bench" --benchmark_repetitions=5 --benchmark_out="$csv" --benchmark_out_format=csv "$@" >/dev/null 2>&1

# CSV columns: name, iterations, real_time, cpu_time, time_unit, ...; the medians are the rows
# whose name ends in _median. Times go to microseconds; the floor is found by the case's name.
awk -F, '
  function micros(t, unit) {
    if (unit == "ns") return t / 1000
    if (unit == "ms") return t * 1000
    if (unit == "s") return t * 1000000
    return t
  }
  function floor_of(name,   parts) {
    if (name ~ /^BM_PaintPage\//) { split(name, parts, "/"); return "BM_ReadFileFloor/" parts[2] }
    if (name == "BM_SaveSnapshot") return "BM_DurableWriteFloor"
    return ""
  }
  # Column 8 is the label, where the sparse page case says what its first paint took.
  $8 ~ /first paint/ {
    name = $1
    gsub(/"/, "", name)
    label[name] = $8
    gsub(/"/, "", label[name])
  }
  $1 ~ /_median"?$/ {
    name = $1
    gsub(/"/, "", name)
    sub(/_median$/, "", name)
    order[++n] = name
    median[name] = micros($3, $5)
  }
  END {
    if (n == 0) { print "no median rows in the benchmark output" > "/dev/stderr"; exit 1 }
    printf "| %s | %s | %s | %s | %s |\n", "case", "median (µs)", "floor", "floor median (µs)", "ratio"
    printf "|---|---:|---|---:|---:|\n"
    for (i = 1; i <= n; ++i) {
      name = order[i]
      f = floor_of(name)
      if (f != "" && (f in median) && median[f] > 0)
        printf "| %s | %.1f | %s | %.1f | %.2f |\n", name, median[name], f, median[f], median[name] / median[f]
      else
        printf "| %s | %.1f | | | |\n", name, median[name]
    }
    page_table()
    for (name in label) printf "\n%s: %s (aims: under 50 ms and 30 MB)\n", name, label[name]
  }
  # Where each page paint goes: the read floors (fresh buffer, reused buffer), the draw step at
  # this zoom and at 1.0, and the editor painted without a page. Aims: a paint within 2 x (read +
  # draw at 1.0); a big page within 1.2 x the reused-buffer read.
  function page_table(   i, name, parts, page, zoom, read, reused, draw, draw1, editor) {
    editor = ("BM_EditorFullRepaint" in median) ? median["BM_EditorFullRepaint"] : 0
    printf "\n| paint | median (µs) | read | read, reused buffer | draw | draw at 1.0 | editor, no page | paint / 2 x (read + draw at 1.0) | paint / reused read |\n"
    printf "|---|---:|---:|---:|---:|---:|---:|---:|---:|\n"
    for (i = 1; i <= n; ++i) {
      name = order[i]
      if (name !~ /^BM_PaintPage\//) continue
      split(name, parts, "/"); page = parts[2]; zoom = parts[3]
      read = median["BM_ReadFileFloor/" page]
      reused = median["BM_ReadFileFloorReused/" page]
      draw = median["BM_DrawPage/" page "/" zoom]
      draw1 = median["BM_DrawPage/" page "/zoom1.0"]
      printf "| %s | %.1f | %.1f | %.1f | %.1f | %.1f | %.1f | %.2f | %.2f |\n", page "/" zoom, median[name], read, reused,
             draw, draw1, editor, (read + draw1 > 0) ? median[name] / (2 * (read + draw1)) : 0,
             (reused > 0) ? median[name] / reused : 0
    }
  }' "$csv"
