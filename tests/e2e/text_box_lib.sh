# The balloon text box in the editor window's pixels, for the end-to-end scripts that look at it.
# Sourced after e2e_lib.sh.
#
# Window coordinates (the 3-pixel frame and the 19-pixel caption included): the box's client
# area starts at (504, 35) and is 110 pixels wide; its text area, right of the scroll bar, runs
# over x 522..611. The first line's glyphs take rows 36..47, and row 48 holds a composition's
# underline.
text_box_middle=(568 129)
first_line_crop=90x12+522+36
underline_crop=90x1+522+48

# Screenshot of the editor window, found anew each time (SDL may make its window again).
shot() {
  local w
  w=$(find_window Komalore) && timeout 10 import -window "$w" "$1" 2>/dev/null
}

# How many pixels of the first line differ between two screenshots.
line_difference() {
  convert "$1" -crop $first_line_crop +repage "$1.line.png"
  convert "$2" -crop $first_line_crop +repage "$2.line.png"
  compare -metric AE "$1.line.png" "$2.line.png" null: 2>&1 | cut -d' ' -f1
}

click_text_box() {
  local w
  w=$(find_window Komalore) || return 1
  xdotool mousemove --window "$w" "${text_box_middle[@]}" click "${1:-1}"
}

# The code page 932 bytes (hex) the text box held when the program ended.
dumped_text() { grep '^1009 ' "$1" 2>/dev/null | cut -d' ' -f2; }

# Offers bytes $2 (printf %b escapes) as selection $1 (primary or clipboard) with target $3, in
# the background until one program has taken them; the process id goes to $offer.
offer() {
  printf '%b' "$2" | xclip -quiet -loops 1 -selection "$1" -target "$3" >/dev/null 2>&1 &
  offer=$!
  sleep 0.3
}
end_offer() { kill "$offer" 2>/dev/null; wait "$offer" 2>/dev/null; }
