#!/usr/bin/env bash
# The program's native windows on an X server, with or without a window manager:
# - each is made once: over its first seconds no window of the program is destroyed and made
#   again, and each box or menu opened and closed is one window made, gone when it closes;
# - without a window manager, when a modal window closes (the "整数を入力してください。" prompt, the
#   about box, the help prompt) the keyboard goes back to the editor: what is typed next reaches
#   it without a click, and Return at the end ends the editor through its OK path.
#
#   windows_e2e.sh KOMALORE MAKE_DEMO_PAGE OUTPUT_DIR SERVER   (SERVER: x11 or openbox)
set -u
komalore=$1
make_demo_page=$2
server=$4
out=$3/windows-$server
rm -rf "$out" && mkdir -p "$out/drive"
dump="$out/dump.txt"
source "$(dirname "$0")/e2e_lib.sh"

"$make_demo_page" "$out/drive/img001.BMP" || fail "demo page"
start_server "$server"

# Every window made or destroyed on the server, from before the program starts.
stdbuf -oL xev -root -event substructure >"$out/xev.txt" 2>&1 &
started_pids+=($!)
sleep 0.3

# The program's own windows: ids made by its connection share the id's client bits (the server
# gives each connection its own range).
client_of() { printf '0x%x' $(( $1 & ~0x1FFFFF )); }
events_of() {  # events_of EVENT CLIENT: the window ids of the program's EVENT lines, in order
  awk -v want="$1" '
    $1 == want { pending = 1; next }
    pending { for (i = 1; i <= NF; i++) if ($i == "window") { gsub(",", "", $(i+1)); print $(i+1) } pending = 0 }
  ' "$out/xev.txt" | while read -r id; do [[ $(client_of "$id") == "$2" ]] && echo "$id"; done
}

about_name='Komaloreのﾊﾞｰｼﾞｮﾝ情報'
box_name=komalore  # the framework's message boxes are captioned with the program's name

if start_editor "$out/stdout.txt" "$out/stderr.txt" KOMALORE_TEST_DUMP="$dump" KOMALORE_DRIVE_C="$out/drive" "$komalore"; then
  first_id=$(printf '0x%x' "$window")
  client=$(client_of "$first_id")
  sleep 2
  [[ $(printf '0x%x' "$(find_window Komalore)") == "$first_id" ]] || fail "the editor's window changed from $first_id"
  made=$(events_of CreateNotify "$client" | sort)
  [[ $(uniq -d <<<"$made") == "" ]] || fail "a window id made twice: $made"
  grep -q "$first_id" <<<"$made" || fail "the editor's window $first_id was not seen being made"
  # Asked of each window rather than read from destroy events, which a window manager that
  # reparents windows receives in place of the root.
  for id in $made; do
    xwininfo -id "$id" >/dev/null 2>&1 || fail "window $id, made during the start, is gone again"
  done
  made_at_start=$(wc -l <<<"$made")

  # The Top box (dialog units 307, 137, 35 x 13), emptied: Return then asks for a whole number.
  xdotool mousemove --window "$window" $((3 + 537 + 30)) $((22 + 205 + 9)) click 1
  sleep 0.2
  xdotool key ctrl+a BackSpace Return
  if ! wait_for_window "$box_name" 50; then
    fail "Return with an empty Top box showed no prompt"
  else
    xdotool key Return
    wait_back_to_editor "$box_name" || fail "the editor didn't get the keyboard back after the prompt"
    xdotool type --delay 50 42
  fi

  # The about box through the system menu (the keyboard under a bare server; the caption icon
  # where a window manager keeps Alt+Space), then the help prompt through F1.
  open_system_menu || fail "the system menu did not open"
  xdotool key a
  if ! wait_for_window "$about_name" 50; then
    fail "the about box did not open"
    keep_evidence no-about-box
  else
    xdotool key Return
    wait_back_to_editor "$about_name" || fail "the editor didn't get the keyboard back after the about box"
    xdotool type --delay 50 7
  fi
  xdotool key F1
  if ! wait_for_window "$box_name" 50; then
    fail "F1 showed no help prompt"
  else
    xdotool key Return
    wait_back_to_editor "$box_name" || fail "the editor didn't get the keyboard back after the help prompt"
    xdotool type --delay 50 9
  fi
  timeout 10 import -window root "$out/after-boxes.png" 2>/dev/null
  # Each box was one window of its own, made once, and is gone now that it is closed.
  made_all=$(events_of CreateNotify "$client" | sort)
  [[ $(uniq -d <<<"$made_all") == "" ]] || fail "a window id made twice: $made_all"
  boxes=$(comm -13 <(echo "$made") <(echo "$made_all"))
  [[ $(wc -w <<<"$boxes") -eq 4 ]] || fail "expected the prompt, the menu, the about box and the help prompt as four windows; made: $boxes"
  for id in $boxes; do
    xwininfo -id "$id" >/dev/null 2>&1 && fail "window $id is still there after its box closed"
  done
  # Return ends the editor: the three boxes hold whole numbers now.
  xdotool key Return
  wait_exit $app 50
  wait $app
  status=$?
  [[ $status -eq 0 ]] || fail "exit status $status, expected 0 (stderr: $(cat "$out/stderr.txt"))"
  top=$(grep '^1010 ' "$dump" 2>/dev/null)
  [[ "$top" == "1010 34323739" ]] || fail "the Top box held '$top', expected '4279' typed around the boxes (1010 34323739)"
fi

finish "e2e windows on $server"
