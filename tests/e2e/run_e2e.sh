#!/usr/bin/env bash
# The real program on a real display server: it starts on the demo page, a screenshot is kept,
# the system menu opens the about box from the keyboard and Enter closes it, "保存" writes the
# snapshot, and Esc ends the program with status 0 within 2 seconds.
#
#   run_e2e.sh KOMALORE MAKE_DEMO_PAGE OUTPUT_DIR SERVER   (SERVER: x11, openbox or wayland)
set -u
komalore=$1
make_demo_page=$2
server=$4
out=$3/editor-$server
rm -rf "$out" && mkdir -p "$out/drive"
source "$(dirname "$0")/e2e_lib.sh"

"$make_demo_page" "$out/drive/img001.BMP" || fail "demo page"
start_server "$server"

about_name='Komaloreのﾊﾞｰｼﾞｮﾝ情報'
about_width=411  # the about box's caption, in pixels

if start_editor "$out/stdout.txt" "$out/stderr.txt" KOMALORE_DRIVE_C="$out/drive" "$komalore"; then
  sleep 0.5
  timeout 10 import -window root "$out/editor.png" 2>/dev/null
  [[ -s "$out/editor.png" ]] || fail "no screenshot"

  # The system menu, its about item by its mnemonic, and Enter to close the box. Nothing gives the
  # editor the focus but the program itself: it has it from its start. A window manager keeps
  # Alt+Space for its own menu; there the caption's icon opens the program's.
  open_system_menu || fail "the system menu did not open"
  xdotool key a
  if ! wait_for_window "$about_name" 50 "$about_width"; then
    fail "Alt+Space, A did not open the about box"
    keep_evidence "no-about-box"
  else
    xdotool key Return
    wait_back_to_editor "$about_name" || fail "Enter did not close the about box, or the editor didn't get the keyboard back"
  fi

  # "保存": its button's centre in window pixels (frame 3, caption 19; the button at 355, 123, 50 x 13
  # dialog units of 7 x 12 pixels).
  # Under X11 the click comes with the keyboard focus, in one batch, as a click on a window that
  # another window had the focus of: the program reads both at once, and the click still counts.
  rm -f "$out/drive/img002.bmp"
  if [[ $server == wayland ]]; then
    click_editor 668 217
  else
    xdotool windowfocus "$(xwininfo -root | awk '/Window id:/ { print $4 }')"
    sleep 0.3
    xdotool windowfocus "$window" mousemove --window "$window" 668 217 click 1
  fi
  for _ in $(seq 100); do
    [[ -s "$out/drive/img002.bmp" ]] && break
    sleep 0.05
  done
  size=$(stat -c %s "$out/drive/img002.bmp" 2>/dev/null || echo 0)
  [[ $size -eq 921654 ]] || fail "保存 wrote $size bytes to img002.bmp, expected 921654"
  [[ $(head -c 2 "$out/drive/img002.bmp" 2>/dev/null) == BM ]] || fail "img002.bmp doesn't start with BM"

  start=$(date +%s%N)
  xdotool key Escape
  for _ in $(seq 40); do
    kill -0 $app 2>/dev/null || break
    sleep 0.05
  done
  elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
  if kill -0 $app 2>/dev/null; then
    fail "Esc did not end the program within 2 s"
    # Where the program is while it hasn't ended, and what the machine was doing.
    command -v gdb >/dev/null &&
      timeout 30 gdb -batch -p "$app" -ex 'thread apply all bt' >"$out/esc-program-stacks.txt" 2>&1
    { cat /proc/loadavg; ps -eo pid,stat,pcpu,etimes,args --sort=-pcpu | head -15; } >"$out/esc-machine.txt" 2>&1
    wait_exit $app 50
  fi
  [[ $elapsed -le 2000 ]] || fail "Esc took $elapsed ms"
  wait $app
  status=$?
  [[ $status -eq 0 ]] || fail "exit status $status, expected 0 (stderr: $(cat "$out/stderr.txt"))"
fi

finish "e2e editor on $server"
