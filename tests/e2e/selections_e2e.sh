#!/usr/bin/env bash
# Text between the balloon text box and other X programs, read and written with xclip:
#   - Ctrl+C of two lines puts them on the clipboard with LF between them, and selecting them
#     (Ctrl+A) offers the same as the primary selection;
#   - a middle click pastes the primary selection of another program at the click;
#   - clipboard text that isn't UTF-8 (Latin-1 bytes offered as UTF8_STRING, or only as STRING)
#     leaves the box working and what it held in place.
# What the box held at the end comes from the layer's KOMALORE_TEST_DUMP hook.
#
#   selections_e2e.sh KOMALORE MAKE_DEMO_PAGE OUTPUT_DIR
set -u
komalore=$1
make_demo_page=$2
out=$3/selections
rm -rf "$out" && mkdir -p "$out/drive"
dump="$out/dump.txt"
source "$(dirname "$0")/e2e_lib.sh"
source "$(dirname "$0")/text_box_lib.sh"

"$make_demo_page" "$out/drive/img001.BMP" || fail "demo page"
start_server x11

if start_editor "$out/stdout.txt" "$out/stderr.txt" KOMALORE_TEST_DUMP="$dump" KOMALORE_DRIVE_C="$out/drive" "$komalore"; then
  sleep 0.5
  xdotool windowactivate --sync "$window" >/dev/null 2>&1 || xdotool windowfocus --sync "$window" >/dev/null 2>&1
  click_text_box
  sleep 0.3
  xdotool type --delay 50 ab
  xdotool key Return
  xdotool type --delay 50 cd
  xdotool key ctrl+a ctrl+c
  sleep 0.3
  clipboard=$(xclip -o -selection clipboard -target UTF8_STRING | od -An -c | tr -s ' ')
  [[ "$clipboard" == " a b \n c d" ]] || fail "the clipboard held '$clipboard', expected 'a b \\n c d'"
  primary=$(xclip -o -selection primary -target UTF8_STRING | od -An -c | tr -s ' ')
  [[ "$primary" == " a b \n c d" ]] || fail "the primary selection held '$primary', expected 'a b \\n c d'"

  # Another program's primary selection, pasted by a middle click at the right end of the first
  # line (the text is right-aligned).
  offer primary 'XY' UTF8_STRING
  w=$(find_window Komalore) && xdotool mousemove --window "$w" 610 42 click 2
  sleep 0.5
  end_offer

  # Latin-1 "café" offered as UTF-8, then offered only as STRING, pasted at the end.
  xdotool key ctrl+End
  offer clipboard 'caf\xe9' UTF8_STRING
  xdotool key ctrl+v
  sleep 0.5
  end_offer
  offer clipboard 'Z\xe9' STRING
  xdotool key ctrl+v
  sleep 1.5
  end_offer
  # Still working.
  xdotool type --delay 50 '!'
  sleep 0.3
  shot "$out/selections.png"
  xdotool key Escape
  wait_exit $app 100
fi
wait $app
status=$?
[[ $status -eq 0 ]] || fail "exit status $status, expected 0 (stderr: $(cat "$out/stderr.txt"))"

# ab XY CR LF cd caf? ! : the bad byte became "?", the STRING-only offer pasted nothing.
expected=61625859""0d0a""6364""6361663f""21
[[ "$(dumped_text "$dump")" == "$expected" ]] || fail "the text box held '$(dumped_text "$dump")', expected '$expected'"

finish "selections e2e"
