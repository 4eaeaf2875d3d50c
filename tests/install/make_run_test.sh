#!/usr/bin/env bash
# `make run` in a fresh copy of the tree, under Xvfb: the first run makes the demo drive with the
# demo page in it; a page the user put there stays byte for byte, run after run; a demo drive
# that holds no page gets none written, and the line on stderr says where the page goes. When
# this runs as root, make runs as an unprivileged user, as a user's would.
#
#   make_run_test.sh SOURCE_DIR OUTPUT_DIR
set -u
source_dir=$1
out=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../e2e/e2e_lib.sh"
source "$here/install_lib.sh"
mkdir -p "$out"

tree=$work/komalore
fresh_tree "$source_dir" "$tree"
unprivileged_user

# `make run` builds first; that build is done here, so that the runs below only start the editor.
(cd "$tree" && "${as_user[@]}" make build) >"$out/make-run-build.log" 2>&1 \
  || { tail -n 40 "$out/make-run-build.log"; echo "FAIL: make build"; exit 1; }
demo=$tree/build/share/komalore/demo_page.bmp
drive=$tree/build/demo-drive
[[ -f $demo ]] || { echo "FAIL: the build made no demo page"; exit 1; }

open_display
# make run checks the packages and the build before it starts the program.
wait_tenths=300
run_make_run() {  # $1: name of the case, for the output files
  start_and_escape "$out/make-run-$1.png" "$work/$1.out" "$work/$1.err" -C "$tree" "${as_user[@]}" make run
}

# The first run: no demo drive yet.
run_make_run first
[[ $status -eq 0 ]] || fail "first run: status $status ($(tail -n 5 "$work/first.err"))"
check_seeded_start "$drive" "$demo" "$work/first.err" "first run"

# The user's own page replaces the demo page; runs after that leave it alone.
cp "$demo" "$work/page.bmp"
printf 'the letterer'"'"'s own page' | dd of="$work/page.bmp" bs=1 seek=200000 conv=notrunc status=none
cp "$work/page.bmp" "$drive/img001.BMP"
for n in 1 2; do
  run_make_run "own-page-$n"
  [[ $status -eq 0 ]] || fail "own page, run $n: status $status"
  cmp -s "$work/page.bmp" "$drive/img001.BMP" || fail "own page, run $n: make run changed the page"
  [[ $(ls -A "$drive") == img001.BMP ]] || fail "own page, run $n: the drive holds $(ls -A "$drive")"
  [[ -z $(program_lines "$work/own-page-$n.err") ]] || fail "own page, run $n: the program said: $(cat "$work/own-page-$n.err")"
done

# A demo drive without a page: nothing is written, and the line names the folder and the page.
rm "$drive/img001.BMP"
run_make_run empty
[[ $status -eq 0 ]] || fail "empty drive: status $status"
[[ -z $(ls -A "$drive") ]] || fail "empty drive: make run wrote $(ls -A "$drive")"
expected="komalore: no page in the drive folder $(realpath "$drive"): put the page there as img001.BMP"
[[ $(program_lines "$work/empty.err") == "$expected" ]] || fail "empty drive: stderr '$(cat "$work/empty.err")', expected '$expected'"

finish make_run
