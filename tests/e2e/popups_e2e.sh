#!/usr/bin/env bash
# Every popup of the program opens, works and closes, 20 times in a row, on a display server:
# the system menu from the caption's icon and from Alt+Space, the text box's context menu, the
# about box from the system menu, the help prompt from F1. Then the window is dragged by its
# caption and moves with the pointer, and Esc still ends the program with status 0.
# (Under Wayland the menus are drawn inside the editor's own window.)
#
#   popups_e2e.sh KOMALORE MAKE_DEMO_PAGE OUTPUT_DIR SERVER ROUNDS
set -u
komalore=$1
make_demo_page=$2
server=$4
rounds=${5:-20}
out=$3/popups-$server
rm -rf "$out" && mkdir -p "$out/drive"
source "$(dirname "$0")/e2e_lib.sh"
"$make_demo_page" "$out/drive/img001.BMP" || fail "demo page"
start_server "$server"

shot() { timeout 10 import -window root "$out/$1.png" 2>/dev/null; }
# How many pixels of the screen differ from the screen kept before: a menu changes thousands,
# the blinking caret of a text box a few dozen.
keep() { screen keep "$out/before.raw"; }
changed() { screen changed "$out/before.raw"; }
alive() { kill -0 $app 2>/dev/null || { fail "the program ended (round $round, $1)"; return 1; }; }

# The pointer in one place, away from the windows: under Wayland the compositor draws it into
# the screenshots (and keeps drawing it where it last was inside the compositor's window).
pointer_away() { xdotool mousemove 2 970; sleep 0.1; }

menu_round() {  # menu_round LABEL OPEN-COMMAND...
  local label=$1
  shift
  pointer_away
  keep
  "$@"
  sleep 0.4
  [[ $(changed) -gt 1000 ]] || { fail "round $round: $label didn't open"; shot "failed-$label-$round"; }
  xdotool key Escape
  pointer_away
  sleep 0.3
  [[ $(changed) -lt 200 ]] || { fail "round $round: $label didn't close"; shot "failed-$label-$round"; }
  alive "$label"
}

box_round() {  # box_round LABEL OPEN-COMMAND...
  local label=$1 width _
  shift
  "$@"
  for _ in $(seq 50); do
    width=$(active_caption_width)
    [[ -n "$width" && $width -ne $editor_width ]] && break
    sleep 0.1
  done
  [[ -n "$width" && $width -ne $editor_width ]] || { fail "round $round: $label didn't open"; shot "failed-$label-$round"; return; }
  xdotool key Return
  for _ in $(seq 50); do
    [[ $(active_caption_width) == "$editor_width" ]] && break
    sleep 0.1
  done
  [[ $(active_caption_width) == "$editor_width" ]] || { fail "round $round: $label didn't close"; shot "failed-$label-$round"; }
  alive "$label"
}

about_from_icon() {
  click_editor 12 12
  sleep 0.3
  xdotool key a
}

text_box_x=$((3 + 499 + 66))  # the text box (dialog units 285, 7, 65 x 128), in its middle
text_box_y=$((22 + 11 + 96))

if start_editor "$out/stdout.txt" "$out/stderr.txt" KOMALORE_DRIVE_C="$out/drive" "$komalore"; then
  # The text box's menu moves the focus there; it stays there for every round after.
  click_editor $text_box_x $text_box_y 3
  sleep 0.3
  xdotool key Escape
  for round in $(seq "$rounds"); do
    menu_round system-menu-icon click_editor 12 12
    # A window manager keeps Alt+Space for its own menu; there the caption's icon leads to the
    # about box.
    [[ $server == openbox ]] || menu_round system-menu-keys xdotool key alt+space
    menu_round text-box-menu click_editor $text_box_x $text_box_y 3
    if [[ $server == openbox ]]; then
      box_round about-box about_from_icon
    else
      box_round about-box xdotool key alt+space a
    fi
    box_round help-prompt xdotool key F1
    ((failures > 0)) && break
  done

  # A drag on the caption moves the window by as much as the pointer moved.
  if [[ $server == wayland ]]; then
    before_x=$window_x before_y=$window_y
    xdotool mousemove 1270 1010 sleep 0.05 mousemove $((window_x + 300)) $((window_y + 10)) sleep 0.1 \
      mousedown 1 sleep 0.1 mousemove $((window_x + 340)) $((window_y + 40)) sleep 0.1 \
      mousemove $((window_x + 380)) $((window_y + 70)) sleep 0.1 mouseup 1
    sleep 0.5
    wait_for_window Komalore 20 "$editor_width"
    [[ $((window_x - before_x)) -eq 80 && $((window_y - before_y)) -eq 60 ]] ||
      fail "the drag moved the window by $((window_x - before_x)), $((window_y - before_y)); expected 80, 60"
  else
    before=$(xwininfo -id "$window" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} END {print x, y}')
    xdotool mousemove --window "$window" 300 10 sleep 0.2 mousedown 1 sleep 0.2 mousemove_relative 40 30 sleep 0.2 \
      mousemove_relative 40 30 sleep 0.2 mouseup 1
    sleep 0.5
    after=$(xwininfo -id "$window" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} END {print x, y}')
    read -r bx by <<<"$before"
    read -r ax ay <<<"$after"
    [[ $((ax - bx)) -eq 80 && $((ay - by)) -eq 60 ]] || fail "the drag moved the window by $((ax - bx)), $((ay - by)); expected 80, 60"
  fi
  shot moved

  xdotool key Escape
  wait_exit $app 50
  wait $app
  status=$?
  [[ $status -eq 0 ]] || fail "exit status $status, expected 0 (stderr: $(cat "$out/stderr.txt"))"
fi

finish "e2e popups on $server"
