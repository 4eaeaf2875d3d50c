#!/usr/bin/env bash
# An error from the X server about one of the program's own windows doesn't end the program:
# another client destroys the about box's window under it, so that the program's own requests on
# that window fail. The program writes one line about it to stderr (once per kind), goes on,
# and Esc still ends it with status 0.
#
#   x_errors_e2e.sh KOMALORE MAKE_DEMO_PAGE OUTPUT_DIR
set -u
komalore=$1
make_demo_page=$2
out=$3/x-errors
rm -rf "$out" && mkdir -p "$out/drive"
source "$(dirname "$0")/e2e_lib.sh"
"$make_demo_page" "$out/drive/img001.BMP" || fail "demo page"
start_server x11

about_name='Komaloreのﾊﾞｰｼﾞｮﾝ情報'
if start_editor "$out/stdout.txt" "$out/stderr.txt" KOMALORE_DRIVE_C="$out/drive" "$komalore"; then
  for round in 1 2 3; do
    if ! open_system_menu; then
      fail "round $round: the system menu did not open"
      keep_evidence "round-$round-no-menu"
      break
    fi
    xdotool key a
    if ! wait_for_window "$about_name" 50; then
      fail "round $round: the about box did not open"
      keep_evidence "round-$round-no-about-box"
      break
    fi
    # Any client may destroy any window; the program learns of it only from the errors its
    # next requests on the window bring.
    xdotool windowclose "$found_window"
    # The keyboard went with the window; given back to the editor, it reaches the about box the
    # program still runs (the editor is disabled under it), and Return ends that box: the
    # program then hides and destroys a window that is already gone.
    xdotool windowfocus "$window"
    xdotool key Return
    if ! wait_back_to_editor "$about_name"; then
      kill -0 $app 2>/dev/null || { fail "round $round: the program ended after the X errors"; break; }
      fail "round $round: the about box didn't end, or the editor didn't get the keyboard back"
      keep_evidence "round-$round"
      break
    fi
    # The box's window went with the other client, and the script gave the keyboard back itself:
    # only the editor's caption, drawn active again, shows that the program ended the box.
    for _ in $(seq 50); do
      [[ $(active_caption_width) == "$editor_width" ]] && break
      sleep 0.1
    done
    if [[ $(active_caption_width) != "$editor_width" ]]; then
      fail "round $round: the editor wasn't active again after Return ended the about box"
      keep_evidence "round-$round-inactive"
      break
    fi
  done
  if kill -0 $app 2>/dev/null; then
    # The editor still answers the keyboard: Esc ends it normally.
    xdotool key Escape
    wait_exit $app 50
  fi
  wait $app
  status=$?
  [[ $status -eq 0 ]] || fail "exit status $status, expected 0"
  errors=$(grep -c "refused a request" "$out/stderr.txt")
  [[ $errors -ge 1 ]] || fail "no line about the refused requests: $(cat "$out/stderr.txt")"
  [[ $(sort "$out/stderr.txt" | uniq -d | wc -l) -eq 0 ]] || fail "a line written twice: $(cat "$out/stderr.txt")"
  cat "$out/stderr.txt"
fi

finish "e2e X errors"
