#!/usr/bin/env bash
# The program without a usable display: with nothing set, with DISPLAY naming a server that isn't
# there, with WAYLAND_DISPLAY naming a compositor that isn't there, and with a driver named
# explicitly that can't open. Each time it says so on one line and exits with status 1 within
# 3 seconds; it never runs on without a window.
#
#   no_display_e2e.sh KOMALORE OUTPUT_DIR
set -u
komalore=$1
out=$2/no-display
rm -rf "$out" && mkdir -p "$out/drive"
source "$(dirname "$0")/e2e_lib.sh"

runtime_dir=$(mktemp -d)
chmod 700 "$runtime_dir"
cases=(
  "nothing set|-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER"
  "DISPLAY names no server|-u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:4093"
  "WAYLAND_DISPLAY names no compositor|-u DISPLAY -u SDL_VIDEODRIVER WAYLAND_DISPLAY=komalore-none XDG_RUNTIME_DIR=$runtime_dir"
  "an empty runtime folder|-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR=$runtime_dir"
  "both name nothing|-u SDL_VIDEODRIVER DISPLAY=:4093 WAYLAND_DISPLAY=komalore-none XDG_RUNTIME_DIR=$runtime_dir"
  "the x11 driver named, no server|-u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11"
)
for case in "${cases[@]}"; do
  label=${case%%|*}
  read -r -a settings <<<"${case#*|}"
  start=$(date +%s%N)
  timeout 10 env "${settings[@]}" KOMALORE_DRIVE_C="$out/drive" "$komalore" >"$out/stdout.txt" 2>"$out/stderr.txt"
  status=$?
  elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
  stderr=$(cat "$out/stderr.txt")
  [[ $status -eq 1 ]] || fail "$label: exit status $status, expected 1 (124 means it ran on with no window)"
  [[ $(grep -c . "$out/stderr.txt") -eq 1 ]] || fail "$label: expected one line on stderr, got: $stderr"
  [[ "$stderr" == *display* ]] || fail "$label: the message doesn't name the display: $stderr"
  [[ $elapsed -le 3000 ]] || fail "$label: took $elapsed ms"
  echo "$label: $stderr ($elapsed ms)"
done

finish "e2e without a display"
