#!/usr/bin/env bash
# The real program on a real accessibility bus: under Xvfb with a session bus of its own
# (dbus-launch) whose accessibility service starts the accessibility bus and registry, pyatspi
# finds the editor by name and reads and drives it (accessibility_check.py). Before that, the
# program starts as it always did, quietly, where the bus is missing in part or whole: a session
# bus address with nothing behind it, a session bus without the accessibility service, an
# accessibility bus without a registry.
#
#   accessibility_e2e.sh KOMALORE MAKE_DEMO_PAGE OUTPUT_DIR
set -u
komalore=$1
make_demo_page=$2
out=$3/accessibility
rm -rf "$out" && mkdir -p "$out"
here=$(dirname "$0")
source "$here/e2e_lib.sh"
source "$here/atspi_session.sh"

drive=$out/drive
mkdir -p "$drive"
"$make_demo_page" "$drive/img001.BMP" || fail "demo page"
printf 'BA: this temporary page is not a bitmap' >"$drive/tmpimg001.BMP"

start_server x11
make_runtime_dir
trap 'stop_sessions; stop_started' EXIT

# Starts the editor with the given environment, ends it with Esc and checks that it started,
# ended with status 0 and wrote nothing on stderr.
runs_quietly() {
  local label=$1 tag=$2 status
  shift 2
  if ! start_editor "$out/$tag.stdout" "$out/$tag.stderr" "$@" KOMALORE_DRIVE_C="$drive" "$komalore"; then
    fail "$label: the editor window did not appear"
    return
  fi
  xdotool windowfocus --sync "$window" >/dev/null 2>&1
  xdotool key Escape
  wait_exit "$app" 100
  wait "$app"
  status=$?
  [[ $status -eq 0 ]] || fail "$label: exit status $status"
  [[ -s "$out/$tag.stderr" ]] && fail "$label: the program said: $(cat "$out/$tag.stderr")"
}

# No session bus address at all is left to the headless tests: SDL's own D-Bus client (for the
# input method) then has libdbus launch a bus through the X server and wait for it, seen taking
# over ten seconds here, whatever the program's accessibility code does (it only connects to a
# bus that is there).
runs_quietly "a session bus address with nothing behind it" absent-session-bus \
  -u AT_SPI_BUS_ADDRESS DBUS_SESSION_BUS_ADDRESS=unix:path=$runtime_dir/absent-bus
mkdir -p "$runtime_dir/plain-session" "$runtime_dir/plain-a11y"
start_plain_bus "$runtime_dir/plain-session" || fail "a plain session bus"
runs_quietly "a session bus without the accessibility service" no-a11y-service \
  -u AT_SPI_BUS_ADDRESS DBUS_SESSION_BUS_ADDRESS="$plain_bus_address"
start_plain_bus "$runtime_dir/plain-a11y" || fail "a plain accessibility bus"
runs_quietly "an accessibility bus without a registry" no-registry \
  DBUS_SESSION_BUS_ADDRESS=unix:path=$runtime_dir/absent-bus AT_SPI_BUS_ADDRESS="$plain_bus_address"

# The whole desktop stack, and the program read and driven through it.
start_session_bus || exit 1
dump=$out/dump.txt
if ! start_editor "$out/stdout.txt" "$out/stderr.txt" -u AT_SPI_BUS_ADDRESS KOMALORE_ACCESSIBILITY_LOG=1 \
  KOMALORE_TEST_DUMP="$dump" KOMALORE_DRIVE_C="$drive" "$komalore"; then
  fail "the editor window did not appear"
else
  timeout 10 import -window root "$out/editor.png" 2>/dev/null
  timeout 120 "$atspi_python" "$here/accessibility_check.py" "$drive" "$window" "$out" 2>"$out/check.stderr"
  checks=$?
  [[ $checks -eq 0 ]] || fail "$checks accessibility checks (stderr: $(tail -n 5 "$out/check.stderr"))"
  wait_exit "$app" 100
  wait "$app"
  status=$?
  [[ $status -eq 0 ]] || fail "exit status $status after \"終了\", expected 0"
  # The log names what the bus did; a warning or a failed check of the libraries is a fault.
  grep -qi 'warning\|critical\|error' "$out/stderr.txt" && fail "the libraries complained: $(cat "$out/stderr.txt")"
  grep -q 'on the accessibility bus' "$out/stderr.txt" || fail "the program never reached the bus: $(cat "$out/stderr.txt")"
  # What the boxes held at the end, as set through the bus: あい CR LF う, 80, 60, 18.
  for expected in "1009 82a082a20d0a82a4" "1010 3830" "1011 3630" "1012 3138"; do
    grep -qxF "$expected" "$dump" 2>/dev/null || fail "the boxes held $(tr '\n' ' ' <"$dump" 2>/dev/null), expected $expected"
  done
fi

finish "accessibility e2e"
