#!/usr/bin/env bash
# Pages in the real program on a real X server. A top-down page (written by ImageMagick, then
# stored top row first) shows upright in the frame: its red top half above its blue bottom half.
# A named pipe as the page never hangs the editor: its window shows, with no box and no page, and
# Esc ends it at once with status 0.
#
#   pages_e2e.sh KOMALORE OUTPUT_DIR
set -u
komalore=$1
out=$2
mkdir -p "$out"
source "$(dirname "$0")/e2e_lib.sh"
python=/usr/bin/python3

start_server x11

# The top-down page: 200 x 150, red above blue, with its rows turned over and its height negated.
drive="$out/pages-drive"
rm -rf "$drive" && mkdir -p "$drive"
/usr/bin/convert -size 200x75 xc:'#e01010' -size 200x75 xc:'#1010e0' -append BMP3:"$out/bottom-up.bmp" ||
  fail "ImageMagick wrote no page"
"$python" - "$out/bottom-up.bmp" "$drive/img001.BMP" <<'EOF' || fail "no top-down twin"
import struct, sys
data = bytearray(open(sys.argv[1], "rb").read())
offset, = struct.unpack_from("<I", data, 10)
width, height = struct.unpack_from("<ii", data, 18)
row = (width * 3 + 3) // 4 * 4
rows = [data[offset + i * row: offset + (i + 1) * row] for i in range(height)]
struct.pack_into("<i", data, 22, -height)
data[offset:offset + row * height] = b"".join(reversed(rows))
open(sys.argv[2], "wb").write(data)
EOF

if start_editor "$out/pages-stdout.txt" "$out/pages-stderr.txt" KOMALORE_DRIVE_C="$drive" "$komalore"; then
  sleep 0.5
  timeout 10 import -window "$window" "$out/top-down-page.png" 2>/dev/null || fail "no screenshot of the top-down page"
  # The red and the blue part of the window, red right above blue.
  "$python" - "$out/top-down-page.png" <<'EOF' || fail "the top-down page is not shown upright (see $out/top-down-page.png)"
import sys
from PIL import Image
img = Image.open(sys.argv[1]).convert("RGB")
px = img.load()
def box(colour):
    points = [(x, y) for y in range(img.height) for x in range(img.width) if px[x, y] == colour]
    if not points:
        sys.exit(f"no pixel of {colour}")
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return min(xs), min(ys), max(xs), max(ys), len(points)
red = box((0xE0, 0x10, 0x10))
blue = box((0x10, 0x10, 0xE0))
print("red", red, "blue", blue)
# The frame's border covers the page's first row and column.
if (red[2] - red[0] + 1, red[3] - red[1] + 1, red[4]) != (199, 74, 199 * 74):
    sys.exit("the red half is not a solid 199 x 74")
if (blue[2] - blue[0] + 1, blue[3] - blue[1] + 1, blue[4]) != (199, 75, 199 * 75):
    sys.exit("the blue half is not a solid 199 x 75")
if blue[1] != red[3] + 1 or red[0] != blue[0]:
    sys.exit("blue is not right below red")
EOF
  xdotool windowfocus --sync "$window" >/dev/null 2>&1
  xdotool key Escape
  wait_exit $app 50
fi

# The named pipe, with no one writing to it.
rm -f "$drive/img001.BMP"
mkfifo "$drive/img001.BMP" || fail "no pipe"
if start_editor "$out/pipe-stdout.txt" "$out/pipe-stderr.txt" KOMALORE_DRIVE_C="$drive" "$komalore"; then
  sleep 0.5
  find_window komalore >/dev/null && fail "a message box showed for the pipe"
  xdotool windowfocus --sync "$window" >/dev/null 2>&1
  start=$(date +%s%N)
  xdotool key Escape
  wait_exit $app 20
  elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
  [[ $elapsed -le 2000 ]] || fail "Esc took $elapsed ms with a pipe as the page"
  wait $app
  status=$?
  [[ $status -eq 0 ]] || fail "exit status $status, expected 0 (stderr: $(cat "$out/pipe-stderr.txt"))"
fi

finish "e2e.pages"
