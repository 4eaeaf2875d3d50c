#!/usr/bin/env bash
# Typing Japanese through a real input method (IBus with Anthy, in the script's own X server and
# session bus) into the balloon text box, each case with a fresh daemon and a fresh program:
#   1. twelve kana before conversion show whole: with the input method's caret at the end and
#      at the start, the box shows what it shows for the same text committed, caret in the
#      same place;
#   2. after Space the clause under conversion is highlighted, and Right moves the highlight to
#      the next clause;
#   3. a composition of two thousand kana, committed, arrives whole, and the box goes on working;
#   4. the daemon killed in the middle of a composition: the stale composition goes at the next
#      key, the committed text stays, typing goes on;
#   5. the input method stalled for a second and a half while a word is typed (its processes
#      stopped, as a machine busy with other work can hold them): every key reaches it once it
#      runs again, none is typed as a Latin letter beside it;
#   6. the daemon restarted, as the desktop's input method settings do: the program speaks to the
#      new one, and kana input works again without a new start.
# What the box shows is read from the window's pixels, what it holds from the layer's
# KOMALORE_TEST_DUMP hook.
#
#   input_method_e2e.sh KOMALORE MAKE_DEMO_PAGE OUTPUT_DIR
set -u
komalore=$1
make_demo_page=$2
out=$3/input-method
rm -rf "$out" && mkdir -p "$out/drive"
source "$(dirname "$0")/e2e_lib.sh"
source "$(dirname "$0")/ibus_session.sh"
source "$(dirname "$0")/text_box_lib.sh"
ibus_log="$out/ibus.log"

"$make_demo_page" "$out/drive/img001.BMP" || fail "demo page"
start_server x11
start_ibus_session "$out" || finish "input method e2e"

# Dark pixels on the underline row, and pixels of the highlight colour in the first line.
underline_pixels() {
  convert "$1" -crop $underline_crop +repage -colorspace gray -threshold 50% -negate -format '%[fx:round(mean*w*h)]' info:
}
highlight_columns() {
  # "first last" of the columns holding the highlight colour, or nothing.
  convert "$1" -crop $first_line_crop +repage txt:- |
    awk -F'[,:]' '/#0A246A/ { x = $1 + 0; if (first == "" || x < first) first = x; if (x > last) last = x }
                  END { if (first != "") print first, last }'
}

# Takes screenshots into $1 until the underline row shows (want=shown: at least $4 pixels, 8 by
# default) or doesn't (want=gone), up to $3 seconds (30 by default): the input method answers
# keys in its own time, and the program takes in every key queued before it sees the first
# composition.
wait_underline() {
  local file=$1 want=$2 limit=${3:-30} least=${4:-8} n
  local deadline=$((SECONDS + limit))
  while ((SECONDS < deadline)); do
    shot "$file" && n=$(underline_pixels "$file") || n=-1
    # One kana's underline is about 11 pixels long, a Latin letter's (romaji not yet a kana) 5.
    [[ $want == shown && $n -ge $least ]] && return 0
    [[ $want == gone && $n -ge 0 && $n -le 2 ]] && return 0
    sleep 0.3
  done
  fail "$file: the composition's underline is not $want after $limit s"
  return 1
}

# Screenshots into $1 until the first line has stayed the same (but for the caret's blinking
# column) for four looks 0.4 s apart, up to 30 s: the input method and the program catch up with
# the keys in their own time, later still on a loaded machine.
settle() {
  local deadline=$((SECONDS + 30)) same=0 d
  shot "$1"
  cp "$1" "$1.before.png" 2>/dev/null
  while ((SECONDS < deadline)); do
    sleep 0.4
    shot "$1" || continue
    d=$(line_difference "$1.before.png" "$1")
    if [[ $d -le 12 ]]; then same=$((same + 1)); else same=0; fi
    ((same >= 4)) && return 0
    cp "$1" "$1.before.png"
  done
  fail "$1: the text box did not settle within 30 s"
  return 1
}

# Dark pixels in the first line of text (its underline row included); the caret of an empty
# box stands right of it.
first_line_ink() {
  convert "$1" -crop 90x13+522+36 +repage -colorspace gray -threshold 50% -negate -format '%[fx:round(mean*w*h)]' info:
}

# Backspace until the first line is empty: a composition goes first, then typed text.
empty_text_box() {
  local _ n
  for _ in $(seq 20); do
    shot "$1" && n=$(first_line_ink "$1") || n=-1
    [[ $n == 0 ]] && return 0
    xdotool key BackSpace
    sleep 0.5
  done
  fail "$1: the text box is not empty after 20 Backspaces"
  return 1
}

# Turns kana input on and sees an "a" become a composition, then empties the box again. A fresh
# engine misses Ctrl+J while it is still starting: an "a" that shows as typed text for 5 s means
# kana input is off, and Ctrl+J is pressed again, for up to 90 s.
turn_kana_on() {
  local until=$((SECONDS + 90)) deadline n composing
  # A fresh engine (Python, its dictionary) can take half a minute on a busy machine before it
  # answers its first key.
  while ((SECONDS < until)); do
    xdotool key ctrl+j
    sleep 1
    xdotool type a
    composing=no
    deadline=$((SECONDS + 5))
    while ((SECONDS < deadline)); do
      shot "$out/$case_name-probe.png" && n=$(underline_pixels "$out/$case_name-probe.png") || n=0
      ((n >= 8)) && { composing=yes; break; }
      sleep 0.3
    done
    empty_text_box "$out/$case_name-emptied.png" || return 1
    [[ $composing == yes ]] && return 0
  done
  fail "$case_name: kana input did not come on within 90 s"
  return 1
}

# Types $1: its first key alone until it shows as a composition (an engine starting a new
# composition is at its slowest), then the rest with $2 ms between keys.
compose() {
  xdotool type "${1:0:1}"
  wait_underline "$out/$case_name-first-key.png" shown 30 3
  xdotool type --delay "$2" "${1:1}"
}

# Starts the program for case $1 with a fresh input method, clicks into the text box and turns
# kana input on.
start_case() {
  case_name=$1
  dump="$out/$case_name-dump.txt"
  rm -f "$dump"
  restart_ibus || return 1
  start_editor "$out/$case_name-stdout.txt" "$out/$case_name-stderr.txt" \
    KOMALORE_TEST_DUMP="$dump" KOMALORE_DRIVE_C="$out/drive" "$komalore" || { fail "$case_name: no editor window"; return 1; }
  sleep 0.5
  window=$(find_window Komalore)
  xdotool windowactivate --sync "$window" >/dev/null 2>&1 || xdotool windowfocus --sync "$window" >/dev/null 2>&1
  click_text_box
  sleep 0.3
  turn_kana_on || { abandon_case; return 1; }
}

# A case that can't go on: its program is stopped, so that the next case finds only its own
# window.
abandon_case() {
  kill "$app" 2>/dev/null
  wait_exit "$app" 50
  wait "$app" 2>/dev/null
}

end_case() {
  xdotool key Escape
  wait_exit $app 100
  wait $app
  local status=$?
  [[ $status -eq 0 ]] || fail "$case_name: exit status $status (stderr: $(cat "$out/$case_name-stderr.txt"))"
}

# わたしはにほんごをはなす in code page 932.
kana_hex=82ed82bd82b582cd82c982d982f182b282f082cd82c882b7

# 1. The whole composition.
if start_case whole; then
  compose watashihanihongowohanasu 150
  settle "$out/whole-composed-end.png"
  xdotool key --delay 150 Left Left Left Left Left Left Left Left Left Left Left Left
  settle "$out/whole-composed-start.png"
  xdotool key Return
  wait_underline "$out/whole-committed-end.png" gone
  settle "$out/whole-committed-end.png"
  xdotool key --delay 150 Left Left Left Left Left Left Left Left Left Left Left Left
  settle "$out/whole-committed-start.png"
  end_case
  [[ "$(dumped_text "$dump")" == "$kana_hex" ]] || fail "whole: the box held '$(dumped_text "$dump")', expected '$kana_hex'"
  # The caret's column may blink between two screenshots: up to 12 pixels may differ.
  d=$(line_difference "$out/whole-composed-end.png" "$out/whole-committed-end.png")
  [[ $d -le 12 ]] || fail "whole: the composition's end differs from the committed text's in $d pixels"
  d=$(line_difference "$out/whole-composed-start.png" "$out/whole-committed-start.png")
  [[ $d -le 12 ]] || fail "whole: the composition's start differs from the committed text's in $d pixels"
  d=$(line_difference "$out/whole-composed-end.png" "$out/whole-composed-start.png")
  [[ $d -gt 100 ]] || fail "whole: the box did not scroll to the composition's start ($d pixels differ)"
fi

# 2. The clause under conversion.
if start_case clause; then
  compose watashihanihongowohanasu 150
  wait_underline "$out/clause-typed.png" shown
  xdotool key space
  settle "$out/clause-first.png"
  xdotool key Right
  settle "$out/clause-second.png"
  read -r first_left first_right <<<"$(highlight_columns "$out/clause-first.png")"
  read -r second_left second_right <<<"$(highlight_columns "$out/clause-second.png")"
  if [[ -z "${first_left:-}" || -z "${second_left:-}" ]]; then
    fail "clause: no highlighted clause (after Space: '${first_left:-}', after Right: '${second_left:-}')"
  else
    # The highlight moved to the next clause, on the right. The box may scroll a little to show
    # the whole of it, so the new clause can start a few pixels left of the old one's end.
    ((second_left > first_left && second_right > first_right)) ||
      fail "clause: the highlight did not move right ($first_left-$first_right, then $second_left-$second_right)"
  fi
  xdotool key Return
  wait_underline "$out/clause-committed.png" gone
  [[ -z "$(highlight_columns "$out/clause-committed.png")" ]] || fail "clause: a highlight stayed after the commit"
  end_case
  got=$(dumped_text "$dump")
  [[ -n "$got" && "$got" != "$kana_hex" ]] || fail "clause: the box held '$got', expected the converted text"
fi

# 3. Two thousand kana in one composition.
if start_case long; then
  compose "$(printf 'a%.0s' $(seq 2000))" 5
  wait_underline "$out/long-composed.png" shown 120
  xdotool key Return
  wait_underline "$out/long-committed.png" gone 120
  # Still working: Backspace takes back one character, and typing goes on.
  xdotool key ctrl+j
  sleep 0.3
  xdotool key BackSpace
  xdotool type --delay 100 ok
  sleep 1
  end_case
  expected=$(printf '82a0%.0s' $(seq 1999))6f6b
  got=$(dumped_text "$dump")
  [[ "$got" == "$expected" ]] || fail "long: the box held ${#got} hex digits ('${got:0:16}...${got: -16}'), expected ${#expected}"
fi

# 4. The daemon killed in the middle of a composition.
if start_case killed; then
  compose nihon 150
  xdotool key space
  sleep 0.5
  xdotool key Return
  wait_underline "$out/killed-committed.png" gone
  settle "$out/killed-committed.png"
  compose go 150
  wait_underline "$out/killed-composing.png" shown
  kill_ibus_daemon
  sleep 0.5
  # The keyboard types directly now; the first key drops the stale composition.
  xdotool type --delay 150 xyz
  xdotool key --delay 150 BackSpace BackSpace BackSpace
  settle "$out/killed-after.png"
  d=$(line_difference "$out/killed-committed.png" "$out/killed-after.png")
  [[ $d -le 12 ]] || fail "killed: the box shows something else than its committed text ($d pixels differ)"
  xdotool type --delay 150 ab
  sleep 0.5
  end_case
  # 日本 from the input method, "ab" from the keyboard.
  [[ "$(dumped_text "$dump")" == 93fa967b6162 ]] || fail "killed: the box held '$(dumped_text "$dump")', expected '93fa967b6162'"
fi

# 5. A stalled input method.
if start_case stalled; then
  kill -STOP -- -"$ibus_pgid"
  xdotool type --delay 100 sakura
  sleep 1
  kill -CONT -- -"$ibus_pgid"
  wait_underline "$out/stalled-composed.png" shown
  settle "$out/stalled-composed.png"
  xdotool key Return
  wait_underline "$out/stalled-committed.png" gone
  end_case
  # さくら, and no "s", "k" or "r" typed beside it.
  [[ "$(dumped_text "$dump")" == 82b382ad82e7 ]] || fail "stalled: the box held '$(dumped_text "$dump")', expected '82b382ad82e7'"
fi

# 6. A restarted input method.
if start_case restarted; then
  # Kana input comes on again once the program has found the new daemon (it looks every second);
  # until then the probe's "a" is typed as it is, and taken back.
  if restart_ibus && turn_kana_on; then
    compose ka 150
    wait_underline "$out/restarted-composed.png" shown
    xdotool key Return
    wait_underline "$out/restarted-committed.png" gone
    end_case
    # か
    [[ "$(dumped_text "$dump")" == 82a9 ]] || fail "restarted: the box held '$(dumped_text "$dump")', expected '82a9'"
  else
    abandon_case
  fi
fi

finish "input method e2e"
