#!/usr/bin/env bash
# The README's install lines, run as written in a fresh copy of the tree: the one change is the
# install line's target, a fresh prefix instead of /usr/local, which needs no sudo. When this
# runs as root, the build and the install run as an unprivileged user, as a user's would.
# The installation is then checked, and its program's first start takes the demo page from
# that prefix.
#
#   readme_install_test.sh SOURCE_DIR OUTPUT_DIR
set -u
source_dir=$1
out=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../e2e/e2e_lib.sh"
source "$here/install_lib.sh"
mkdir -p "$out"

# The first sh block under the "Installing" heading.
mapfile -t lines < <(awk '/^## Installing/ { section = 1; next } /^## / { section = 0 }
                          section && /^```sh/ { block = 1; next } block && /^```/ { exit } block' "$source_dir/README.md")
[[ ${#lines[@]} -gt 0 ]] || { echo "FAIL: the README has no install block"; exit 1; }
grep -q 'cmake --install' <<<"${lines[*]}" || { echo "FAIL: the README's install block installs nothing: ${lines[*]}"; exit 1; }

tree=$work/komalore
prefix=$work/prefix
fresh_tree "$source_dir" "$tree"
mkdir -p "$prefix"
unprivileged_user

log=$out/readme-install.log
: >"$log"
for line in "${lines[@]}"; do
  command=${line%%#*}
  command=${command%"${command##*[![:space:]]}"}
  [[ -z $command ]] && continue
  runner=("${as_user[@]}")
  if [[ $command == sudo\ * ]]; then
    command="${command#sudo } --prefix $prefix"
  elif [[ $command == *install-deps.sh* ]]; then
    runner=()  # installs Debian packages: the one line that needs the administrator
  fi
  echo "\$ $command" >>"$log"
  # The machine's two cores for the build; the line itself is the README's.
  (cd "$tree" && CMAKE_BUILD_PARALLEL_LEVEL=2 "${runner[@]}" bash -c "$command") >>"$log" 2>&1 \
    || { tail -n 40 "$log"; echo "FAIL: '$command' failed (log: $log)"; exit 1; }
done

"$here/check_installation.sh" "$prefix" || fail "the installation under the fresh prefix"

if [[ -x $prefix/bin/komalore ]]; then
  open_display
  drive=$work/home/drive_c
  start_and_escape "$out/readme-first-start.png" "$work/stdout.txt" "$work/stderr.txt" \
    KOMALORE_DRIVE_C="$drive" "$prefix/bin/komalore"
  [[ $status -eq 0 ]] || fail "the installed program: exit status $status (stderr: $(cat "$work/stderr.txt"))"
  check_seeded_start "$drive" "$prefix/share/komalore/demo_page.bmp" "$work/stderr.txt" "the installed program"
fi
finish readme_install
