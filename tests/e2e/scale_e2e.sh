#!/usr/bin/env bash
# The program's size follows the desktop. Under X11: the font DPI in the X resources (Xft.dpi
# 192) doubles the editor, GDK_SCALE=2 does too, and KOMALORE_SCALE=1 keeps it at its own size
# whatever the desktop says. Under Wayland, on an output of scale 2, the program hands the
# compositor a buffer of scale 2: every pixel of the editor shows as a whole 2 x 2 block, never
# blurred across blocks as a compositor's enlargement of a scale-1 buffer is.
#
#   scale_e2e.sh KOMALORE MAKE_DEMO_PAGE OUTPUT_DIR SERVER   (SERVER: x11 or wayland)
set -u
komalore=$1
make_demo_page=$2
server=$4
out=$3/scale-$server
rm -rf "$out" && mkdir -p "$out/drive"
source "$(dirname "$0")/e2e_lib.sh"
"$make_demo_page" "$out/drive/img001.BMP" || fail "demo page"

editor_size="774 720"  # the editor's window at scale 1, in pixels
xvfb_screen=2600x2000x24

# The share of the area from (x, y) not made of whole 2 x 2 blocks.
mixed_blocks() {
  local shot
  shot=$(mktemp --suffix=.png)
  timeout 10 import -window root "$shot" 2>/dev/null
  /usr/bin/python3 "$e2e_dir/doubled_pixels.py" "$shot" "$1" "$2" 1548 1440
  rm -f "$shot"
}

if [[ $server == x11 ]]; then
  start_server x11
  check_size() {  # check_size LABEL FACTOR ENVIRONMENT...
    local label=$1 factor=$2 size
    shift 2
    start_editor "$out/stdout.txt" "$out/stderr.txt" "$@" KOMALORE_DRIVE_C="$out/drive" "$komalore" || return
    sleep 0.5
    size=$(xwininfo -id "$window" | awk '/^  Width/ {w=$2} /^  Height/ {h=$2} END {print w, h}')
    read -r w h <<<"$editor_size"
    [[ "$size" == "$((w * factor)) $((h * factor))" ]] || fail "$label: the editor is $size, expected $((w * factor)) $((h * factor))"
    if [[ $factor -eq 2 ]]; then
      read -r x y < <(xwininfo -id "$window" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} END {print x, y}')
      mixed=$(mixed_blocks "$x" "$y")
      [[ $mixed == 0.000000 ]] || fail "$label: $mixed of the editor's 2 x 2 blocks are mixed"
    fi
    xdotool key Escape
    wait_exit $app 50
  }
  check_size "no setting" 1 -u GDK_SCALE -u KOMALORE_SCALE
  echo "Xft.dpi: 192" | xrdb -nocpp -merge
  check_size "Xft.dpi 192" 2 -u GDK_SCALE -u KOMALORE_SCALE
  check_size "Xft.dpi 192, KOMALORE_SCALE=1" 1 -u GDK_SCALE KOMALORE_SCALE=1
  xrdb -remove
  check_size "GDK_SCALE=2" 2 -u KOMALORE_SCALE GDK_SCALE=2
else
  start_server wayland --scale=2
  editor_width=1536  # the caption at scale 2
  if start_editor "$out/stdout.txt" "$out/stderr.txt" KOMALORE_DRIVE_C="$out/drive" "$komalore"; then
    # The compositor draws the pointer into the picture, at scale 1: out of the editor with it.
    xdotool mousemove 2 1950
    sleep 0.5
    # The caption starts 6 pixels in at scale 2 (active_window_at assumes 3).
    mixed=$(mixed_blocks $((window_x - 3)) $((window_y - 3)))
    [[ $mixed == 0.000000 ]] || fail "$mixed of the editor's 2 x 2 blocks are mixed: the buffer isn't of scale 2"
    xdotool key Escape
    wait_exit $app 50
  fi
fi

finish "e2e scale on $server"
