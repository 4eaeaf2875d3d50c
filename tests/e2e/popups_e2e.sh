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
# The screen before a menu opens: a menu changes thousands of its pixels, the blinking caret of
# a text box a few dozen.
keep() { keep_settled_screen "$out/before.raw"; }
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
  if ! wait_changed "$out/before.raw" 1000 50; then
    fail "round $round: $label didn't open"
    shot "failed-$label-$round"
    return  # an Esc now would end the editor instead
  fi
  xdotool key Escape
  pointer_away
  wait_settled "$out/before.raw" 200 50 || { fail "round $round: $label didn't close"; shot "failed-$label-$round"; }
  alive "$label"
}

box_round() {  # box_round LABEL BOX-NAME OPEN-COMMAND...
  local label=$1 name=$2 width _
  shift 2
  "$@"
  for _ in $(seq 50); do
    width=$(active_caption_width)
    [[ -n "$width" && $width -ne $editor_width ]] && break
    sleep 0.1
  done
  [[ -n "$width" && $width -ne $editor_width ]] || { fail "round $round: $label didn't open"; shot "failed-$label-$round"; return; }
  xdotool key Return
  wait_back_to_editor "$name" || { fail "round $round: $label didn't close, or the editor didn't get the keyboard back"; shot "failed-$label-$round"; }
  alive "$label"
}

about_via_menu() { open_system_menu && xdotool key a; }

text_box_x=$((3 + 499 + 66))  # the text box (dialog units 285, 7, 65 x 128), in its middle
text_box_y=$((22 + 11 + 96))

if start_editor "$out/stdout.txt" "$out/stderr.txt" KOMALORE_DRIVE_C="$out/drive" "$komalore"; then
  # The focus in the text box, where its menu would move it; it stays there for every round.
  click_editor $text_box_x $text_box_y
  for round in $(seq "$rounds"); do
    menu_round system-menu-icon click_editor 12 12
    # A window manager keeps Alt+Space for its own menu; there the caption's icon leads to the
    # about box.
    [[ $server == openbox ]] || menu_round system-menu-keys xdotool key alt+space
    menu_round text-box-menu click_editor $text_box_x $text_box_y 3
    box_round about-box 'Komaloreのﾊﾞｰｼﾞｮﾝ情報' about_via_menu
    box_round help-prompt komalore xdotool key F1
    ((failures > 0)) && break
  done

  # A drag on the caption moves the window by as much as the pointer moves. A window manager or
  # compositor takes the drag over only once it has the program's request, so the pointer first
  # nudges the window until it follows; from there on the window must move with the pointer.
  window_position() {
    if [[ $server == wayland ]]; then
      active_window_at "$editor_width"
    else
      xwininfo -id "$window" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} END {print x, y}'
    fi
  }
  start_position=$(window_position)
  read -r sx sy <<<"$start_position"
  if [[ $server == wayland ]]; then
    xdotool mousemove 1270 1010 sleep 0.05 mousemove $((sx + 300)) $((sy + 10)) sleep 0.1 mousedown 1
  else
    xdotool mousemove --window "$window" 300 10 sleep 0.1 mousedown 1
  fi
  following=
  for _ in $(seq 50); do
    xdotool mousemove_relative 1 0
    sleep 0.1
    [[ "$(window_position)" != "$start_position" ]] && { following=1; break; }
  done
  if [[ -z $following ]]; then
    fail "the window doesn't follow a drag on its caption"
    xdotool mouseup 1
  else
    sleep 0.3
    read -r fx fy < <(window_position)
    xdotool mousemove_relative 40 30 sleep 0.2 mousemove_relative 40 30 sleep 0.2 mouseup 1
    moved=
    for _ in $(seq 30); do
      read -r ex ey < <(window_position)
      [[ $((ex - fx)) -eq 80 && $((ey - fy)) -eq 60 ]] && { moved=1; break; }
      sleep 0.1
    done
    [[ -n $moved ]] || fail "the drag moved the window by $((ex - fx)), $((ey - fy)); expected 80, 60"
  fi
  shot moved

  xdotool key Escape
  wait_exit $app 50
  wait $app
  status=$?
  [[ $status -eq 0 ]] || fail "exit status $status, expected 0 (stderr: $(cat "$out/stderr.txt"))"
fi

finish "e2e popups on $server"
