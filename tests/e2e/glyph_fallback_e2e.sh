#!/usr/bin/env bash
# Characters the chosen face lacks, drawn by the real program from a face that has them: the
# tests' own face (a square, and the square with a hole for "𠮷") is added to fontconfig's
# configuration for this program only.
#   - "𠮷" pasted into the text box shows as the square with a hole, not as the Japanese face's
#     missing-glyph box (a box with a cross);
#   - the user-defined character U+E000 (code page 932 F0 40) in the lettering at Font Size
#     -50 is a solid square of 40 x 40 pixels.
#
#   glyph_fallback_e2e.sh KOMALORE MAKE_DEMO_PAGE MAKE_TEST_FONT OUTPUT_DIR
set -u
komalore=$1
make_demo_page=$2
make_test_font=$3
out=$4/glyph-fallback
rm -rf "$out" && mkdir -p "$out/drive" "$out/fontcache"
dump="$out/dump.txt"
source "$(dirname "$0")/e2e_lib.sh"
source "$(dirname "$0")/text_box_lib.sh"

"$make_demo_page" "$out/drive/img001.BMP" || fail "demo page"
"$make_test_font" "$out/fonts" >/dev/null || fail "test font"
# The cache folder comes first, so that fontconfig writes no cache of the test face elsewhere.
cat >"$out/fonts.conf" <<EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <cachedir>$out/fontcache</cachedir>
  <include ignore_missing="no">/etc/fonts/fonts.conf</include>
  <dir>$out/fonts</dir>
</fontconfig>
EOF

start_server x11

# "WxH+X+Y count" of the pixels that differ between two screenshots, inside region $3.
difference_box() {
  convert "$1" "$2" -compose difference -composite -crop "$3" +repage -colorspace gray -threshold 8% "$out/difference.png"
  printf '%s %s\n' "$(convert "$out/difference.png" -trim -format '%wx%h%O' info: 2>/dev/null)" \
    "$(convert "$out/difference.png" -format '%[fx:round(mean*w*h)]' info:)"
}

if start_editor "$out/stdout.txt" "$out/stderr.txt" FONTCONFIG_FILE="$out/fonts.conf" KOMALORE_TEST_DUMP="$dump" \
  KOMALORE_DRIVE_C="$out/drive" "$komalore"; then
  sleep 0.5
  xdotool windowactivate --sync "$window" >/dev/null 2>&1 || xdotool windowfocus --sync "$window" >/dev/null 2>&1
  click_text_box
  sleep 0.3
  # The Top box takes the focus, so that no caret blinks in the text box between the pictures.
  w=$(find_window Komalore)
  xdotool mousemove --window "$w" 570 237 click 1
  sleep 0.3
  shot "$out/box-empty.png"
  click_text_box
  offer clipboard '\xf0\xa0\xae\xb7' UTF8_STRING
  xdotool key ctrl+v
  sleep 0.3
  end_offer
  xdotool mousemove --window "$w" 570 237 click 1
  sleep 0.3
  shot "$out/box-yoshi.png"
  # The square with a hole at the 12-pixel em of the dialog font: about 10 pixels each way,
  # its middle clear (the missing-glyph box has a cross there).
  read -r geometry count <<<"$(difference_box "$out/box-empty.png" "$out/box-yoshi.png" $first_line_crop)"
  if [[ "$geometry" =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]]; then
    gw=${BASH_REMATCH[1]} gh=${BASH_REMATCH[2]} gx=${BASH_REMATCH[3]} gy=${BASH_REMATCH[4]}
    ((gw >= 9 && gw <= 12 && gh >= 9 && gh <= 12)) || fail "box: the character is ${gw}x${gh} pixels, expected about 10x10"
    middle=$(convert "$out/difference.png" -crop "1x1+$((gx + gw / 2))+$((gy + gh / 2))" -format '%[fx:round(mean)]' info:)
    [[ "$middle" == 0 ]] || fail "box: the character's middle is drawn: the missing-glyph box, not the fallback face's glyph"
  else
    fail "box: nothing drawn for the character (difference '$geometry')"
  fi

  # The lettering: U+E000 in the box, Font Size -50, placed in the first panel's clear part,
  # pictured with the overlay on and off.
  click_text_box
  offer clipboard '\xee\x80\x80' UTF8_STRING
  xdotool key ctrl+a ctrl+v
  sleep 0.3
  end_offer
  xdotool mousemove --window "$w" 580 292 click 1 key ctrl+a
  xdotool type -- -50
  xdotool mousemove --window "$w" 60 100 click 1
  balloon=($((3 + 623 + 44)) $((22 + 11 + 11)))
  xdotool mousemove --window "$w" "${balloon[@]}" click 1
  sleep 0.5
  shot "$out/lettering-on.png"
  xdotool mousemove --window "$w" "${balloon[@]}" click 1
  sleep 0.5
  shot "$out/lettering-off.png"
  # Inside the frame: its border lines are not the lettering's business.
  read -r geometry count <<<"$(difference_box "$out/lettering-off.png" "$out/lettering-on.png" 440x600+20+40)"
  [[ "$geometry" =~ ^40x40\+ && "$count" == 1600 ]] || fail "lettering: drew $count pixels in $geometry, expected a 40x40 square"
  xdotool key Escape
  wait_exit $app 100
fi
wait $app
status=$?
[[ $status -eq 0 ]] || fail "exit status $status, expected 0 (stderr: $(cat "$out/stderr.txt"))"
# U+E000 is code page 932's own user-defined F0 40, so the ANSI text keeps it.
[[ "$(dumped_text "$dump")" == f040 ]] || fail "the text box held '$(dumped_text "$dump")', expected 'f040'"

finish "glyph fallback e2e"
