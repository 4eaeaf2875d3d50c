#!/usr/bin/env bash
# Start-up of the real program under Xvfb where the accessibility bus is missing in part or whole
# and where it is there: the median time from starting the program to its window being viewable,
# and from the program's own log (KOMALORE_ACCESSIBILITY_LOG) the time its thread spent starting
# the search for the bus, when the bus was found, and how long the bridge's start held the thread.
#
#   accessibility_startup.sh KOMALORE MAKE_DEMO_PAGE [RUNS]
set -u
komalore=$(realpath "$1")
make_demo_page=$2
runs=${3:-10}
here=$(cd "$(dirname "$0")/../tests/e2e" && pwd)
work=$(mktemp -d)
source "$here/e2e_lib.sh"
source "$here/atspi_session.sh"
"$make_demo_page" "$work/img001.BMP" >/dev/null || exit 1
start_display 241 280
hold_display "$work"
make_runtime_dir
trap 'stop_sessions; kill $display_holder $xvfb_pid 2>/dev/null; rm -rf "$runtime_dir" "$work"' EXIT

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2]; else printf "%.1f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# One start: prints "window_ms start_looking_ms bus_found_ms bridge_ms" (a dash where the log has
# no such line).
one_start() {
  local log=$work/log.txt start end id
  start=$(date +%s%N)
  env "$@" KOMALORE_ACCESSIBILITY_LOG=1 KOMALORE_DRIVE_C="$work" "$komalore" 2>"$log" >/dev/null &
  local pid=$!
  id=""
  for _ in $(seq 3000); do
    id=$(xdotool search --name '^Komalore$' 2>/dev/null | head -n1)
    [[ -n $id ]] && xwininfo -id "$id" 2>/dev/null | grep -q 'IsViewable' && break
    id=""
    sleep 0.005
  done
  end=$(date +%s%N)
  sleep 0.3  # lets the search for the bus finish, for the log
  [[ -n $id ]] && { xdotool windowfocus --sync "$id" >/dev/null 2>&1; xdotool key Escape; }
  wait_exit "$pid" 50 >/dev/null
  wait "$pid" 2>/dev/null
  local looking found bridge
  looking=$(sed -n 's/.*(\([0-9.]*\) ms to start looking).*/\1/p' "$log")
  found=$(sed -n 's/.*accessibility bus at .*, \([0-9.]*\) ms after start/\1/p' "$log")
  bridge=$(sed -n 's/.*the bridge took \([0-9.]*\) ms.*/\1/p' "$log")
  echo "$(( (end - start) / 1000000 )) ${looking:--} ${found:--} ${bridge:--}"
}

measure() {
  local label=$1 before=$2
  shift 2
  local results=$work/results.txt
  : >"$results"
  for _ in $(seq "$runs"); do
    $before
    one_start "$@" >>"$results"
  done
  printf '| %s | %s | %s | %s | %s |\n' "$label" \
    "$(awk '{ print $1 }' "$results" | median)" \
    "$(awk '$2 != "-" { print $2 }' "$results" | median)" \
    "$(awk '$3 != "-" { print $3 }' "$results" | median)" \
    "$(awk '$4 != "-" { print $4 }' "$results" | median)"
}

nothing() { :; }
fresh_session() {
  stop_sessions
  start_session_bus >/dev/null
}

start_plain_bus "$work" >/dev/null
plain=$plain_bus_address

echo "| setting ($runs starts each) | to the window (ms) | starting the search (ms) | bus found after (ms) | bridge start on the thread (ms) |"
echo "|---|---:|---:|---:|---:|"
measure "the bridge turned off (NO_AT_BRIDGE=1)" nothing NO_AT_BRIDGE=1 DBUS_SESSION_BUS_ADDRESS=unix:path=$runtime_dir/absent
measure "a session bus address with nothing behind it" nothing -u AT_SPI_BUS_ADDRESS DBUS_SESSION_BUS_ADDRESS=unix:path=$runtime_dir/absent
measure "a session bus without the accessibility service" nothing -u AT_SPI_BUS_ADDRESS DBUS_SESSION_BUS_ADDRESS="$plain"
measure "an accessibility bus without a registry" nothing AT_SPI_BUS_ADDRESS="$plain" DBUS_SESSION_BUS_ADDRESS=unix:path=$runtime_dir/absent
measure "a new desktop session: the program's request starts the accessibility bus" fresh_session -u AT_SPI_BUS_ADDRESS
# The accessibility bus and registry already running, as on a desktop where a reader was used.
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null
measure "the accessibility bus and registry running" nothing -u AT_SPI_BUS_ADDRESS
