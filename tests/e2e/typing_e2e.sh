#!/usr/bin/env bash
# Typing into the real program on a real display server: a click into the balloon text box, then
# "こんにちは", Return and "世界" typed with xdotool; after Esc ends the program, the text the box
# held (written by the layer's KOMALORE_TEST_DUMP hook) must be the code page 932 bytes of the
# two lines with one CR LF between them.
#
#   typing_e2e.sh KOMALORE MAKE_DEMO_PAGE OUTPUT_DIR [SERVER]   (SERVER: x11 (default), openbox or wayland)
set -u
komalore=$1
make_demo_page=$2
server=${4:-x11}
out=$3/typing-$server
rm -rf "$out" && mkdir -p "$out/typing-drive"
dump="$out/typing-dump.txt"
source "$(dirname "$0")/e2e_lib.sh"

"$make_demo_page" "$out/typing-drive/img001.BMP" || fail "demo page"

# The characters get keys of their own before the program starts. `xdotool type` would map a
# spare key to each character just before pressing it and to the next one right after; a client
# that looks its keyboard map up between the two (as Xlib does, lazily) reads the next character
# for the key: seen as こんには, ちちちちは or a lost 界 on a loaded machine. (A Wayland
# compositor reads the map once, so this comes before it starts.)
map_japanese_keys() {
  xmodmap -e "keycode 200 = U3053" -e "keycode 201 = U3093" -e "keycode 202 = U306B" -e "keycode 203 = U3061" \
    -e "keycode 204 = U306F" -e "keycode 205 = U4E16" -e "keycode 206 = U754C"
}
before_clients=map_japanese_keys
start_server "$server"

if start_editor "$out/typing-stdout.txt" "$out/typing-stderr.txt" KOMALORE_TEST_DUMP="$dump" KOMALORE_DRIVE_C="$out/typing-drive" "$komalore"; then
  sleep 0.5
  # The text box: dialog units (285, 7, 65, 128) at 7 x 12 pixel base units, inside the
  # 3-pixel frame and the 19-pixel caption; its middle, clear of the scroll bar on the left.
  click_editor $((3 + 499 + 66)) $((3 + 19 + 11 + 96))
  sleep 0.3
  if [[ $server == wayland ]]; then
    # The compositor builds its keyboard from the X server's layout names, not its key map, so
    # only the keys of the layout reach it: "Hello" Return "World".
    xdotool type --delay 60 Hello
    xdotool key Return
    xdotool type --delay 60 World
    expected="1009 48656c6c6f0d0a576f726c64"
  else
    xdotool key --delay 60 U3053 U3093 U306B U3061 U306F Return U4E16 U754C  # こんにちは⏎世界
    expected="1009 82b182f182c982bf82cd0d0a90a28a45"  # in code page 932
  fi
  sleep 0.3
  timeout 10 import -window root "$out/typing.png" 2>/dev/null
  # Lettering the demo page: a click in the first panel's balloon puts Top and Left there, and
  # "ふきだし" (dialog units 356, 7, 50 x 15) shows the text over the page; the window's picture
  # is what the user guide shows.
  click_editor $((3 + 322)) $((22 + 62))
  click_editor $((3 + 623 + 44)) $((22 + 11 + 11))
  sleep 0.5
  if [[ $server == wayland ]]; then
    timeout 10 import -window root -crop "774x720+$window_x+$window_y" "$out/editor-lettered.png" 2>/dev/null
  else
    timeout 10 import -window "$window" "$out/editor-lettered.png" 2>/dev/null
  fi
  [[ -s "$out/editor-lettered.png" ]] || fail "no screenshot of the lettered page"
  xdotool key Escape
  wait_exit $app 100
  wait $app
  status=$?
  [[ $status -eq 0 ]] || fail "exit status $status, expected 0 (stderr: $(cat "$out/typing-stderr.txt"))"
fi

if [[ ! -s "$dump" ]]; then
  fail "the program wrote no text dump"
else
  got=$(grep '^1009 ' "$dump")
  [[ "$got" == "$expected" ]] || fail "the text box held '$got', expected '$expected'"
fi

finish "typing e2e on $server"
