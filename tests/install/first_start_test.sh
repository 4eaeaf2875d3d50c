#!/usr/bin/env bash
# The program's start in a real X server, for a new user: a drive folder it makes receives the
# demo page as img001.BMP (and the frame shows it); a drive folder that is there, empty or
# holding a page under any letter case, is never written to; a line on stderr names the folder
# and the page whenever the folder held none; the program ends on Esc with status 0.
#
#   first_start_test.sh KOMALORE DEMO_PAGE OUTPUT_DIR
set -u
komalore=$1
demo=$2
out=$3
here=$(dirname "$0")
source "$here/../e2e/e2e_lib.sh"
source "$here/install_lib.sh"
mkdir -p "$out"

open_display

# A drive folder the program makes, under parents it makes too.
drive=$work/new/data/drive_c
start_and_escape "$out/first-start.png" "$out/new.out" "$out/new.err" KOMALORE_DRIVE_C="$drive" "$komalore"
[[ $status -eq 0 ]] || fail "new drive: exit status $status (stderr: $(cat "$out/new.err"))"
check_seeded_start "$drive" "$demo" "$out/new.err" "new drive"
# The frame shows the demo page: white paper with black borders, where an empty frame is grey.
white_in_frame() {
  convert "$1" -crop 470x630+20+40 +repage -fill black +opaque white -format '%[fx:int(100*mean)]' info: 2>/dev/null
}
shown=$(white_in_frame "$out/first-start.png")
[[ ${shown:-0} -ge 80 ]] || fail "new drive: the frame shows no page (${shown:-no} % white)"

# An empty drive folder: nothing is written, and the line says where the page goes.
drive=$work/empty
mkdir -p "$drive"
start_and_escape "$out/empty-drive.png" "$out/empty.out" "$out/empty.err" KOMALORE_DRIVE_C="$drive" "$komalore"
[[ $status -eq 0 ]] || fail "empty drive: exit status $status (stderr: $(cat "$out/empty.err"))"
[[ -z $(ls -A "$drive") ]] || fail "empty drive: the program wrote $(ls -A "$drive")"
expected="komalore: no page in the drive folder $(realpath "$drive"): put the page there as img001.BMP"
[[ $(program_lines "$out/empty.err") == "$expected" ]] \
  || fail "empty drive: stderr is '$(cat "$out/empty.err")', expected '$expected'"
shown=$(white_in_frame "$out/empty-drive.png")
[[ ${shown:-100} -eq 0 ]] || fail "empty drive: the frame shows ${shown:-no} % white, expected the empty frame"

# A drive folder with the user's page, named in other letter case: it stays as it is, and the
# start says nothing.
drive=$work/mine
mkdir -p "$drive"
cp "$demo" "$drive/Img001.bmp"
printf 'mine' | dd of="$drive/Img001.bmp" bs=1 seek=100000 conv=notrunc status=none
before=$(sha256sum <"$drive/Img001.bmp")
start_and_escape "$out/own-page.png" "$out/mine.out" "$out/mine.err" KOMALORE_DRIVE_C="$drive" "$komalore"
[[ $status -eq 0 ]] || fail "own page: exit status $status (stderr: $(cat "$out/mine.err"))"
[[ $(ls -A "$drive") == Img001.bmp ]] || fail "own page: the drive holds $(ls -A "$drive")"
[[ $(sha256sum <"$drive/Img001.bmp") == "$before" ]] || fail "own page: the page changed"
[[ -z $(program_lines "$out/mine.err") ]] || fail "own page: the program said: $(cat "$out/mine.err")"

finish first_start
