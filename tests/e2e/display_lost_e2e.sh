#!/usr/bin/env bash
# The display going away under the program: the X server or the compositor ends, once while
# the editor alone is open and once with the about box open over it. Each time the program ends
# within a second with a non-zero status and one line on stderr (no crash, no hang, nothing a
# sanitizer would report from windows closed on a dead connection).
#
#   display_lost_e2e.sh KOMALORE MAKE_DEMO_PAGE OUTPUT_DIR SERVER   (SERVER: x11 or wayland)
set -u
komalore=$1
make_demo_page=$2
server=$4
out=$3/display-lost-$server
rm -rf "$out" && mkdir -p "$out/drive"
source "$(dirname "$0")/e2e_lib.sh"
"$make_demo_page" "$out/drive/img001.BMP" || fail "demo page"

for with_box in no yes; do
  label="$server, box open: $with_box"
  started_pids=()
  start_server "$server"
  if start_editor "$out/stdout-$with_box.txt" "$out/stderr-$with_box.txt" KOMALORE_DRIVE_C="$out/drive" "$komalore"; then
    if [[ $with_box == yes ]]; then
      open_system_menu || fail "$label: the system menu did not open"
      xdotool key a
      wait_for_window 'Komaloreのﾊﾞｰｼﾞｮﾝ情報' 50 411 || fail "$label: the about box did not open"
    fi
    # The server that shows the program ends; under Wayland the compositor does, and its X
    # server stays.
    # The display is lost when the server's process has ended and its connections with it; a
    # starved compositor can take a second or more to shut down after it is told to.
    if [[ $server == wayland ]]; then display_pid=$weston_pid; else display_pid=$xvfb_pid; fi
    told=$(date +%s%N)
    kill "$display_pid"
    (sleep 20 && kill -9 "$display_pid" 2>/dev/null) &
    watchdog=$!
    wait "$display_pid" 2>/dev/null
    kill "$watchdog" 2>/dev/null
    start=$(date +%s%N)
    server_ms=$(( (start - told) / 1000000 ))
    for _ in $(seq 100); do
      kill -0 $app 2>/dev/null || break
      sleep 0.02
    done
    elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
    if kill -0 $app 2>/dev/null; then
      fail "$label: the program still runs 2 s after its display ended"
      kill -9 $app
    fi
    wait $app
    status=$?
    stderr=$(cat "$out/stderr-$with_box.txt")
    [[ $status -ne 0 && $status -lt 128 ]] || fail "$label: exit status $status, expected an error status (not a signal)"
    [[ $elapsed -le 1000 ]] || fail "$label: ended $elapsed ms after the display"
    [[ $(grep -c . "$out/stderr-$with_box.txt") -eq 1 ]] || fail "$label: expected one line on stderr, got: $stderr"
    [[ "$stderr" == *display* ]] || fail "$label: the line doesn't say the display went: $stderr"
    echo "$label: status $status after $elapsed ms (the server took $server_ms ms to end): $stderr"
  fi
  stop_started
done

finish "e2e display lost on $server"
