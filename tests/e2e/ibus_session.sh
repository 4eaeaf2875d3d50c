# A real input method for the end-to-end scripts: a session bus and an IBus daemon with the
# Anthy engine, both of the script's own, inside its X server. Sourced after e2e_lib.sh and
# start_display.
#
#   start_ibus_session DIR   a private home for IBus under DIR, and a session bus
#   restart_ibus             a fresh daemon with Anthy as its engine (Anthy's input mode is shared
#                            by every client and Ctrl+J toggles it, so each case starts anew)
#   kill_ibus_daemon         ends the daemon at once, as a crash would
#
# Everything started here is ended when the script exits, by its own process ids.

ibus_pgid=""
ibus_pid=""

ibus_cleanup() {
  stop_ibus
  [[ -n "${DBUS_SESSION_BUS_PID:-}" ]] && kill "$DBUS_SESSION_BUS_PID" 2>/dev/null
}

start_ibus_session() {
  local home=$1/ibus-home
  rm -rf "$home" && mkdir -p "$home/config" "$home/cache" "$home/data"
  mkdir -p -m 700 "$home/runtime"
  export XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache XDG_DATA_HOME=$home/data XDG_RUNTIME_DIR=$home/runtime
  # The daemon's settings go to memory, not to the desktop's settings database.
  export GSETTINGS_BACKEND=memory
  unset IBUS_ADDRESS
  # The bus and what it starts (IBus's portal) run ahead of other work on the machine, like the
  # daemon below.
  eval "$(nice -n -10 dbus-launch --sh-syntax)" || { fail "no session bus"; return 1; }
  # The exit handler so far (the X server's) runs after this one.
  local previous
  eval "set -- $(trap -p EXIT)"
  previous=${3:-}
  trap "ibus_cleanup${previous:+; $previous}" EXIT
  export XMODIFIERS=@im=ibus
}

stop_ibus() {
  [[ -n "$ibus_pgid" ]] || return 0
  kill -- -"$ibus_pgid" 2>/dev/null
  local _
  for _ in $(seq 50); do
    kill -0 -- -"$ibus_pgid" 2>/dev/null || break
    sleep 0.1
  done
  kill -9 -- -"$ibus_pgid" 2>/dev/null
  wait "$ibus_pid" 2>/dev/null
  ibus_pgid=""
  ibus_pid=""
}

# Up to 60 s: the daemon lists its engines slowly the first time, on a loaded machine more so.
restart_ibus() {
  stop_ibus
  # The engine is a Python program that needs the system's own interpreter and its modules,
  # whatever other python3 comes first on the PATH. On a machine busy with other work the daemon
  # and its engine (which inherits the priority) run ahead of it, as an input method on a desktop
  # isn't kept waiting by builds: a fresh engine is slow enough to start as it is.
  setsid nice -n -10 env PATH="/usr/bin:/bin:$PATH" ibus-daemon --replace --xim --verbose >>"${ibus_log:-/dev/null}" 2>&1 &
  ibus_pid=$!
  ibus_pgid=$ibus_pid
  local deadline=$((SECONDS + 60))
  while ((SECONDS < deadline)); do
    # Asking again while the engine starts only starts it anew: ask, then look.
    env PATH="/usr/bin:/bin:$PATH" ibus engine anthy >/dev/null 2>&1
    sleep 0.5
    [[ "$(ibus engine 2>/dev/null)" == anthy ]] && return 0
  done
  fail "the IBus daemon did not take the Anthy engine within 60 s"
  return 1
}

kill_ibus_daemon() {
  kill -9 "$ibus_pid" 2>/dev/null
  wait "$ibus_pid" 2>/dev/null
}
