# Shared pieces of the end-to-end scripts, sourced by each: failure counting, a display server
# of the script's own (a bare X server, one with a window manager, or a Wayland compositor),
# finding the program's windows, sending it input, and keeping the evidence when it fails.

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Under the sanitizers, the leak checker can't name the X libraries that SDL loads and unloads
# itself, and would report their caches; the program's own memory is checked by the headless
# tests, which run the same code.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# Without a session bus, the input method's D-Bus client would launch one through the X server
# and wait for it, which can take half a minute; these tests type through the keyboard.
export DBUS_SESSION_BUS_ADDRESS="${DBUS_SESSION_BUS_ADDRESS:-unix:path=/nonexistent/komalore-e2e-bus}"

e2e_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
screen() { /usr/bin/python3 "$e2e_dir/screen.py" "$@"; }

# Everything the script started, stopped when it ends.
started_pids=()
stop_started() {
  local pid
  for pid in "${started_pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${started_pids[@]}"; do wait "$pid" 2>/dev/null; done
  [[ -n "${runtime_dir:-}" ]] && rm -rf "$runtime_dir"
}
trap stop_started EXIT

# An X server on a display number it picks itself (no race with other servers); exports DISPLAY.
# Without -noreset the server resets whenever its last client leaves (each xdotool or xprop
# call): the root window's properties are lost, and a client connecting during the reset is
# refused, which showed as a program or window manager that "can't open the display".
start_xvfb() {
  local fifo number
  fifo=$(mktemp -u) && mkfifo "$fifo"
  Xvfb -displayfd 7 -screen 0 "${xvfb_screen:-1280x1024x24}" -nolisten tcp -noreset "$@" 7>"$fifo" >"${out:-/tmp}/xvfb-$$.log" 2>&1 &
  xvfb_pid=$!
  started_pids+=("$xvfb_pid")
  read -r -t 20 number <"$fifo"
  rm -f "$fifo"
  if [[ -z "$number" ]]; then
    echo "FAIL: the X server did not start"
    exit 1
  fi
  export DISPLAY=":$number"
}

# The display server a test runs on, by kind:
#   x11       Xvfb alone (no window manager: nobody gives focus or places windows)
#   openbox   Xvfb with openbox
#   icewm     Xvfb with icewm
#   wayland   weston with its X11 backend inside an Xvfb; the program runs natively on Wayland
#             (further arguments go to weston, e.g. --scale=2)
# Sets app_env: what `env` needs to start the program on it. $xvfb_screen sets the X screen;
# $before_clients names a command run on the X server before anything connects to it.
start_server() {
  server=$1
  shift
  start_xvfb
  # Set up before any client connects (a compositor reads the keyboard map once, at its start).
  [[ -n "${before_clients:-}" ]] && "$before_clients"
  app_env=()
  case "$server" in
    x11) ;;
    openbox | icewm)
      local wm_log="${out:-/tmp}/$server-$$.log" wm_pid _ ready=""
      if [[ $server == openbox ]]; then
        # Openbox announces itself (_NET_SUPPORTING_WM_CHECK) early in its start. A window mapped
        # before the start ends can have its map request read into openbox's own event queue
        # while openbox's main loop, once it runs, sleeps until the next event from the server:
        # with nothing else happening, the window is never mapped. A session starts its programs
        # after the window manager has started; openbox says so by running its startup command.
        ready=$(mktemp -u "${TMPDIR:-/tmp}/komalore-wm-ready.XXXXXX")
        openbox --sm-disable --startup "touch $ready" >"$wm_log" 2>&1 &
      else
        icewm >"$wm_log" 2>&1 &
      fi
      wm_pid=$!
      started_pids+=("$wm_pid")
      for _ in $(seq 100); do
        if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && [[ -z $ready || -e $ready ]]; then
          [[ -n $ready ]] && rm -f "$ready"
          return 0
        fi
        kill -0 "$wm_pid" 2>/dev/null || break
        sleep 0.1
      done
      echo "FAIL: the window manager $server did not start; its output:"
      cat "$wm_log"
      xprop -root
      exit 1
      ;;
    wayland)
      runtime_dir=$(mktemp -d)
      chmod 700 "$runtime_dir"
      wayland_socket=komalore-e2e-$$
      XDG_RUNTIME_DIR=$runtime_dir weston --config="$e2e_dir/weston.ini" --backend=x11-backend.so --use-pixman --socket="$wayland_socket" \
        --width=1200 --height=980 --idle-time=0 "$@" >"${out:-/tmp}/weston-$$.log" 2>&1 &
      weston_pid=$!
      started_pids+=("$weston_pid")
      local _
      for _ in $(seq 100); do
        weston_window=$(xdotool search --class weston 2>/dev/null | head -1)
        [[ -S $runtime_dir/$wayland_socket && -n "$weston_window" ]] && break
        sleep 0.1
      done
      if [[ -z "$weston_window" ]]; then
        echo "FAIL: weston did not start"
        exit 1
      fi
      # Keys reach the compositor through its X window's focus.
      xdotool windowfocus "$weston_window" 2>/dev/null
      app_env=(-u DISPLAY XDG_RUNTIME_DIR="$runtime_dir" WAYLAND_DISPLAY="$wayland_socket")
      ;;
    *)
      echo "FAIL: unknown server kind $server"
      exit 1
      ;;
  esac
}

# The mapped X window with exactly this name. xdotool's own name search doesn't match non-ASCII
# names, and its --onlyvisible fails outright when any window goes away while it looks, so the
# visibility is asked of each candidate.
find_window() {
  local id
  for id in $(xdotool search --name "^${1:0:8}" 2>/dev/null); do
    [[ "$(xdotool getwindowname "$id" 2>/dev/null)" == "$1" ]] || continue
    xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' && { echo "$id"; return 0; }
  done
  return 1
}

# The active window's place on the screen, from its caption: "x y" of the window's corner (the
# caption starts 3 pixels in), for a window whose caption is $1 pixels wide. Under X11 the
# window's name is enough; under Wayland the screen is looked at.
active_window_at() {
  local cx cy cw ch found=1
  while read -r cx cy cw ch; do
    if [[ $cw -eq $1 ]]; then
      echo "$((cx - 3)) $((cy - 3))"
      found=0
      break
    fi
  done < <(screen captions)
  return $found
}

# The width of the active window's caption on the screen, or nothing.
active_caption_width() {
  local cx cy cw ch
  read -r cx cy cw ch < <(screen captions)
  echo "${cw:-}"
}

# Waits up to $2 tenths of a second (default 100: 10 s, for a loaded machine or a sanitizer
# build) for a window: by name under X11, by the active caption's width ($3) under Wayland.
# Sets $found_window (X11) or $found_x and $found_y (Wayland, screen pixels).
wait_for_window() {
  local name=$1 tenths=${2:-100} width=${3:-0} _ at
  for _ in $(seq "$tenths"); do
    if [[ $server == wayland ]]; then
      if at=$(active_window_at "$width"); then
        read -r found_x found_y <<<"$at"
        return 0
      fi
    else
      found_window=$(find_window "$name") && return 0
    fi
    sleep 0.1
  done
  return 1
}

# Waiting for what the program shows instead of for a while: on a loaded machine a menu may
# open a second after its key. The screen is kept before the action; then, for up to $3 tenths
# of a second, at least (wait_changed) or fewer than (wait_settled) $2 pixels differ from it.
keep_screen() { screen keep "$1"; }
# Keeps the screen once the program has finished drawing: on a loaded machine the repaint after
# the last action (a window moved, a box closed) can still be on its way, and a screen kept
# halfway through would differ from the settled one by that repaint. Settled means two looks
# 0.2 s apart differing by fewer pixels than a caret's blink changes.
keep_settled_screen() {
  local _
  screen keep "$1"
  for _ in $(seq 50); do
    sleep 0.2
    [[ $(screen changed "$1") -lt 50 ]] && return 0
    screen keep "$1"
  done
  return 1
}
wait_changed() {
  local _
  for _ in $(seq "${3:-50}"); do
    [[ $(screen changed "$1") -ge $2 ]] && return 0
    sleep 0.1
  done
  return 1
}
wait_settled() {
  local _
  for _ in $(seq "${3:-50}"); do
    [[ $(screen changed "$1") -lt $2 ]] && return 0
    sleep 0.1
  done
  return 1
}

# Opens the editor's system menu and waits until it shows: from the keyboard, or where a window
# manager keeps Alt+Space for its own menu, from the caption's icon.
open_system_menu() {
  local kept
  kept=$(mktemp)
  keep_screen "$kept"
  if [[ $server == openbox ]]; then click_editor 12 12; else xdotool key alt+space; fi
  wait_changed "$kept" 1000 50
  local shown=$?
  rm -f "$kept"
  return $shown
}

# Under X11, waits up to $2 tenths of a second for the keyboard focus to be on window $1.
wait_focus() {
  local _
  for _ in $(seq "${2:-50}"); do
    [[ $(xdotool getwindowfocus 2>/dev/null) == "$1" ]] && return 0
    sleep 0.1
  done
  return 1
}

# Waits up to 5 seconds for a box to be gone and the editor to have the keyboard again: under
# X11 the box's window ($1) is gone and the input focus is on the editor's; under Wayland the
# active caption is the editor's.
wait_back_to_editor() {
  local _
  for _ in $(seq 50); do
    if [[ $server == wayland ]]; then
      [[ $(active_caption_width) == "$editor_width" ]] && return 0
    else
      ! find_window "$1" >/dev/null && [[ $(xdotool getwindowfocus 2>/dev/null) == "$window" ]] && return 0
    fi
    sleep 0.1
  done
  return 1
}

# Keeps what a failing start leaves: the server's window tree, the screen, the program's output.
keep_evidence() {
  local label=$1
  xwininfo -root -tree >"$out/$label.windows.txt" 2>&1
  { echo "DISPLAY=$DISPLAY, our server $xvfb_pid"; ls -la /tmp/.X11-unix/ /tmp/.X*-lock; ps -eo pid,args | grep -E '[X]vfb|[w]eston'; } \
    >"$out/$label.servers.txt" 2>&1
  timeout 10 import -window root "$out/$label.screen.png" 2>/dev/null
  # Where the program is, and what the server holds of its windows.
  if [[ -n "${app:-}" ]] && kill -0 "$app" 2>/dev/null; then
    local id
    for id in $(xdotool search --pid "$app" 2>/dev/null; xdotool search --name '^Komalore' 2>/dev/null); do
      { xwininfo -all -id "$id"; xprop -id "$id"; } 2>&1
    done >"$out/$label.program-windows.txt"
    command -v gdb >/dev/null &&
      timeout 30 gdb -batch -p "$app" -ex 'thread apply all bt' >"$out/$label.program-stacks.txt" 2>&1
  fi
  # The window manager's, too: whether it is waiting for events or busy elsewhere.
  local pid
  for pid in "${started_pids[@]}"; do
    [[ "$(cat /proc/"$pid"/comm 2>/dev/null)" =~ ^(openbox|icewm)$ ]] || continue
    command -v gdb >/dev/null && timeout 30 gdb -batch -p "$pid" -ex 'thread apply all bt' >"$out/$label.wm-stacks.txt" 2>&1
  done
  echo "evidence of '$label' kept in $out/$label.*"
}

# Starts the program (its command and environment as arguments; stdout and stderr to $1 and $2)
# on the server, and waits for the editor ($window under X11, its corner $window_x $window_y under
# Wayland). A start that shows no editor within 10 seconds is a
# failure: the evidence is kept and the program stopped.
editor_width=768  # the editor's caption, in pixels
start_editor() {
  local stdout=$1 stderr=$2
  shift 2
  env "${app_env[@]}" "$@" >"$stdout" 2>"$stderr" &
  app=$!
  if wait_for_window Komalore 100 "$editor_width"; then
    window=${found_window:-}
    window_x=${found_x:-}
    window_y=${found_y:-}
    return 0
  fi
  fail "no editor window within 10 s on $server"
  keep_evidence "no-editor-$server"
  kill -9 $app 2>/dev/null
  wait $app 2>/dev/null
  return 1
}

# Pointer input at a point of the editor (window pixels). Weston takes pointer input from its X
# window only after the pointer has entered it, so the pointer goes outside first.
click_editor() {
  local x=$1 y=$2 button=${3:-1}
  if [[ $server == wayland ]]; then
    xdotool mousemove 1270 1010
    sleep 0.05
    xdotool mousemove $((window_x + x)) $((window_y + y))
    sleep 0.05
    xdotool click "$button"
  else
    xdotool mousemove --window "$window" "$x" "$y" click "$button"
  fi
}

# Waits up to $2 tenths of a second for process $1 to end; when it doesn't, fails and stops it
# (asking first, then forcing).
wait_exit() {
  local _
  for _ in $(seq "$2"); do
    kill -0 "$1" 2>/dev/null || return 0
    sleep 0.1
  done
  fail "the program did not end"
  kill "$1" 2>/dev/null
  sleep 1
  kill -9 "$1" 2>/dev/null
  return 1
}

# Prints the closing count line and exits with the script's status.
finish() {
  if [[ $failures -gt 0 ]]; then
    echo "$1: 0 passed, 1 failed ($failures checks)"
    exit 1
  fi
  echo "$1: 1 passed, 0 failed"
  exit 0
}
