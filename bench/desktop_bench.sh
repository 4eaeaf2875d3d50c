#!/usr/bin/env bash
# The whole-program figures: the real program on an X server of the benchmark's own (Xvfb, which
# doesn't reset between the program's starts), measured from outside by komalore_desktop_probe
# (input through XTest, paints seen as the server's damage events). Prints the machine, the load
# average before and after, the date, and the probe's table. Everything it writes is in a
# temporary folder of its own, removed at its end.
#
#   desktop_bench.sh BUILD_DIR [probe options...]   e.g. desktop_bench.sh build-bench --starts 5
set -uo pipefail
build=$1
shift
komalore=$build/app/komalore
probe=$build/bench/desktop/komalore_desktop_probe
start_floor=$build/bench/desktop/komalore_start_floor
make_demo_page=$build/tools/make_demo_page
for program in "$komalore" "$probe" "$start_floor" "$make_demo_page"; do
  [[ -x $program ]] || { echo "desktop_bench.sh: $program is not built" >&2; exit 1; }
done

work=$(mktemp -d)
out=$work  # where the server's log goes
source "$(dirname "$0")/../tests/e2e/e2e_lib.sh"
trap 'stop_started; rm -rf "$work"' EXIT

mkdir "$work/drive"
"$make_demo_page" "$work/drive/img001.BMP" >/dev/null || { echo "desktop_bench.sh: no demo page" >&2; exit 1; }

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
TMPDIR=$work start_xvfb  # its start-up pipe in our folder too
"$probe" --program "$komalore" --floor "$start_floor" --drive "$work/drive" --work "$work" "$@" >"$work/table.md"
status=$?
load_after=$(cut -d' ' -f1-3 /proc/loadavg)
if [[ $status -ne 0 ]]; then
  echo "desktop_bench.sh: the probe failed (status $status)" >&2
  exit "$status"
fi

model=$(lscpu | sed -n 's/^Model name: *//p' | head -1)
echo "Whole program on Xvfb: $model, $(nproc) cores; load average $load_before before, $load_after after; $(date -u '+%Y-%m-%d %H:%M UTC')"
echo
cat "$work/table.md"
