# AT-SPI session pieces for the end-to-end scripts, sourced after e2e_lib.sh: a private runtime
# folder, a session bus of the script's own (dbus-launch), whose accessibility service starts the
# accessibility bus and registry on first use, and plain buses without either, for the cases the
# program must live through quietly.

# Python with the distribution's pyatspi (a python3 first on PATH may not have it).
atspi_python=/usr/bin/python3

# A private XDG_RUNTIME_DIR (mode 0700), so that the accessibility bus's socket is the script's
# own and no other test's session is found there.
make_runtime_dir() {
  runtime_dir=$(mktemp -d "${TMPDIR:-/tmp}/komalore-a11y-XXXXXX")
  chmod 700 "$runtime_dir"
  export XDG_RUNTIME_DIR=$runtime_dir
}

# The processes started for the session, stopped by stop_sessions (by their ids).
session_pids=()

# Starts a session bus with dbus-launch and exports its address. The accessibility bus launcher
# and the registry it starts belong to that bus and end with it.
start_session_bus() {
  local output
  output=$(dbus-launch --sh-syntax) || { echo "FAIL: dbus-launch"; return 1; }
  eval "$output"
  export DBUS_SESSION_BUS_ADDRESS
  session_pids+=("$DBUS_SESSION_BUS_PID")
}

# A bus without any services: a session bus with no accessibility service, or an accessibility
# bus with no registry. Sets plain_bus_address; its process joins session_pids.
start_plain_bus() {
  local config=$1/plain-bus.conf address_file=$1/plain-bus.address pid_file=$1/plain-bus.pid
  cat >"$config" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$1</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
  dbus-daemon --config-file="$config" --fork --print-address=3 --print-pid=4 3>"$address_file" 4>"$pid_file" || return 1
  session_pids+=("$(head -n1 "$pid_file")")
  plain_bus_address=$(head -n1 "$address_file")
}

# Stops the session processes by their ids: the buses started here, and the accessibility bus
# launcher, bus and registry that the session bus started (and a bus launched through the X
# server), known by this script's runtime folder in their environment.
stop_sessions() {
  local p pid comm
  for p in /proc/[0-9]*; do
    pid=${p#/proc/}
    comm=$(cat "$p/comm" 2>/dev/null) || continue
    case $comm in at-spi-bus-laun* | at-spi2-regist* | dbus-daemon | dbus-launch) ;; *) continue ;; esac
    tr '\0' '\n' 2>/dev/null <"$p/environ" | grep -qxF "XDG_RUNTIME_DIR=${runtime_dir:-/nonexistent}" && kill "$pid" 2>/dev/null
  done
  for pid in "${session_pids[@]}"; do kill "$pid" 2>/dev/null; done
  session_pids=()
}

