# Shared pieces of the installation scripts, sourced after tests/e2e/e2e_lib.sh: a scratch
# folder, an X server, a fresh copy of the source tree, an unprivileged user to build it as,
# and a start of the program that is ended with Esc once its window shows.

# The script's scratch folder, removed at its end with what e2e_lib.sh started.
work=$(mktemp -d)
cleanup() {
  stop_started
  rm -rf "$work"
}
trap cleanup EXIT

# A bare X server of the script's own; the evidence of a failing start goes to $out.
open_display() { start_server x11; }

# Sets `as_user` to the command prefix that runs a command as an unprivileged user with its home
# in the scratch folder, when the script runs as root (empty otherwise); the scratch folder
# becomes that user's.
unprivileged_user() {
  as_user=()
  mkdir -p "$work/home"
  if [[ $(id -u) -eq 0 ]]; then
    chown -R nobody:nogroup "$work"
    chmod 755 "$work"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME="$work/home")
  fi
}

# Copies the source tree at $1 into the new folder $2 as a fresh clone would have it: the files
# git tracks or would track, as they are in the work tree now, and no build folder.
fresh_tree() {
  local source=$1 dest=$2
  mkdir -p "$dest"
  if git -C "$source" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$source" && git ls-files -z --cached --others --exclude-standard |
      while IFS= read -r -d '' f; do [[ -e $f ]] && printf '%s\0' "$f"; done |
      tar --null -T - -cf -) | tar -xf - -C "$dest"
  else
    (cd "$source" && tar --exclude='./build*' -cf - .) | tar -xf - -C "$dest"
  fi
}

# Runs a command with its environment (`env` arguments) until the editor's window shows, keeps a
# screenshot of its first paint as $1, presses Esc and waits for the end. Sets $status to the
# exit status, or 124 when no window showed within $wait_tenths tenths of a second (10 s unless
# set: the command may have more to do than start the program); stdout and stderr go to $2 and
# $3.
start_and_escape() {
  local screenshot=$1 stdout=$2 stderr=$3
  shift 3
  env "$@" >"$stdout" 2>"$stderr" &
  local pid=$!
  if ! wait_for_window Komalore "${wait_tenths:-100}"; then
    fail "no editor window within $((${wait_tenths:-100} / 10)) s: $*"
    keep_evidence "no-editor-$(basename "$screenshot" .png)"
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    status=124
    return
  fi
  local window=$found_window
  # The first paint can come a while after the window shows on a loaded machine: look again
  # until the picture holds more than one colour.
  local deadline=$((SECONDS + 15))
  while ((SECONDS < deadline)); do
    if timeout 10 import -window "$window" "$screenshot" 2>/dev/null &&
      [[ $(convert "$screenshot" -format '%k' info: 2>/dev/null) -gt 1 ]]; then
      break
    fi
    sleep 0.2
  done
  xdotool windowactivate --sync "$window" >/dev/null 2>&1 || xdotool windowfocus --sync "$window" >/dev/null 2>&1
  xdotool key Escape
  wait_exit "$pid" 100
  wait "$pid"
  status=$?
}

# The lines of $1 that the program wrote as itself ("komalore: ..."), without the build's.
program_lines() { grep -E '^komalore: ' "$1"; }

# Checks a first start in the drive folder $1 that the program made itself: the demo page is
# there as img001.BMP, byte for byte the shipped $2, and one line on the stderr file $3 names the
# folder and the page. $4 names the case in failures.
check_seeded_start() {
  local drive=$1 demo=$2 stderr=$3 what=$4
  [[ $(ls -A "$drive" 2>/dev/null) == img001.BMP ]] || fail "$what: the new drive folder holds '$(ls -A "$drive" 2>/dev/null)', expected img001.BMP"
  cmp -s "$demo" "$drive/img001.BMP" || fail "$what: img001.BMP is not the shipped demo page $demo"
  local lines
  lines=$(program_lines "$stderr")
  [[ $(grep -c . <<<"$lines") -eq 1 ]] || fail "$what: expected one line from the program on stderr, got: $(cat "$stderr")"
  [[ $lines == *"$(realpath "$drive") "* && $lines == *img001.BMP* ]] \
    || fail "$what: the line doesn't name the folder and the page: $lines"
}
