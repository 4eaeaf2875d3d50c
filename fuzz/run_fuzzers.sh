#!/usr/bin/env bash
# Runs each fuzz target for a while on its corpus and fails on any crash, leak, timeout, memory
# limit or sanitizer report; what a target found is kept under BUILD_DIR/artifacts.
#
#   run_fuzzers.sh BUILD_DIR SECONDS
set -uo pipefail
build=$1
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
suite=${KOMALORE_SHARED_DIR:-$here/../../shared}/bmpsuite
artifacts=$build/artifacts
mkdir -p "$artifacts"
failures=0

targets=(fuzz_page fuzz_lettering fuzz_editor)

# Pages: the BMP suite, and a whole 480 x 640 page, beyond the 65 KB that the suite's files reach
# (libFuzzer mutates up to the size of the largest seed at first). Lettering: the suite too (any
# bytes will do) and a few texts of the kind a letterer types (Top, Left, Font Size and the
# balloon text, NUL between them; code page 932), one of them 70 KB long.
for target in "${targets[@]}"; do
  "$here/seed_corpus.sh" "$suite" "$build/corpus/$target" || exit 1
done
page480=$build/corpus/page-480x640.bmp
{ printf 'BM\x36\x10\x0e\x00\x00\x00\x00\x00\x36\x00\x00\x00\x28\x00\x00\x00\xe0\x01\x00\x00\x80\x02\x00\x00'
  printf '\x01\x00\x18\x00\x00\x00\x00\x00\x00\x10\x0e\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00'
  head -c 921600 /dev/zero | tr '\0' '\200'; } >"$page480"
cp "$page480" "$build/corpus/fuzz_page/seed-page-480x640.bmp"
seeds=$build/corpus/fuzz_lettering
printf '%s\0%s\0%s\0%b' 120 80 -24 '\x82\xa0\x82\xa2\r\n\x82\xa4\x82\xa6' >"$seeds/seed-two-lines"
printf '%s\0%s\0%s\0%s' 0 0 15 Komalore >"$seeds/seed-defaults"
printf '%s\0%s\0%s\0%b' -2147483648 2147483647 999999 '\x81\x40' >"$seeds/seed-extremes"
{ printf '%s\0%s\0%s\0' 10 10 12; for _ in $(seq 1800); do printf '%b' '\x82\xd3\x82\xab\x82\xbe\x82\xb5 balloon text, line upon line\r\n'; done; } \
  >"$seeds/seed-long-text"

# The editor's script: a 16-bit length, the commands (fuzz_editor.cpp), then the page. The
# suite's files are pages behind an empty script.
seeds=$build/corpus/fuzz_editor
for f in "$seeds"/*.bmp; do
  { printf '\x00\x00'; cat "$f"; } >"$f.script" && mv "$f.script" "$seeds/$(basename "$f" .bmp).page"
  rm "$f"
done
script() {  # script COMMANDS PAGE_FILE OUT, the commands as printf escapes
  local length
  length=$(printf '%b' "$1" | wc -c)
  { printf "$(printf '\\x%02x\\x%02x' $((length & 255)) $((length >> 8)))"; printf '%b' "$1"; cat "$2"; } >"$3"
}
# Zoom in 3 and out 30, the overlay with two lines at a click, a save, a temporary save shown as
# the temporary page.
script '\x00\x02\x06\x03\x05\x41\x42\r\nC\x07\x20\x20\x03\x04\x01\x1d\x05\x08\x02' "$suite/g/rgb24.bmp" "$seeds/seed-session"
script '\x00\x02\x04\x05\x08\x02\x03\x04' "$page480" "$seeds/seed-whole-page"
# Saves onto a read-only file, a folder and a link.
script '\x09\x01\x04\x09\x02\x04\x09\x03\x04\x09\x00\x04' "$suite/g/pal8.bmp" "$seeds/seed-targets"
# Far in and far out, with a font size and a position far off.
script '\x00\xff\x00\xff\x04\x01\xff\x01\xff\x01\xff\x06\x02\x07-999999\x06\x00\x0a2147483647\x03\x04' "$suite/g/pal4rle.bmp" "$seeds/seed-far"

# The drives of the targets live in a memory file system where there is one: a save there costs
# no disk flush, and no run wears the disk.
if [[ -z ${TMPDIR:-} && -d /dev/shm && -w /dev/shm ]]; then
  export TMPDIR=/dev/shm
fi

for target in "${targets[@]}"; do
  log=$build/$target.log
  echo "== $target for $seconds s"
  # Inputs up to a whole 480 x 640 page and more.
  "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=1100000 -print_final_stats=1 \
    -artifact_prefix="$artifacts/$target-" "$build/corpus/$target" >"$log" 2>&1
  status=$?
  if [[ $status -ne 0 ]] || grep -qE '^==[0-9]+==ERROR|runtime error:|^SUMMARY: ' "$log"; then
    echo "FAIL: $target (exit status $status); the input is under $artifacts:"
    grep -E '^==[0-9]+==ERROR|runtime error:|^SUMMARY: |Test unit written to' "$log" | head -20
    failures=$((failures + 1))
  else
    grep -E '^stat::number_of_executed_units|^Done ' "$log" | tail -2
  fi
done

[[ $failures -eq 0 ]] || { echo "$failures fuzz targets failed"; exit 1; }
echo "fuzz: every target ran $seconds s without a finding"
