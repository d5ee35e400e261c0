#!/usr/bin/env bash
# The idle cost of kestrix-agent beside the peer daemons Debian packages for other keyboards
# and mice (ckb-next-daemon, ratbagd, solaar; OpenRGB is not in Debian 12), each started with
# no device, all at once on a private session bus and Xvfb (ratbagd's system bus is a private
# bus too): CPU time used over the measured seconds and resident memory at the end.
# Usage: bench/idle_agents.sh [SECONDS]   (default 60; needs a built preset linux)
# Installs the peers with apt-get when missing (scripts/install-deps.sh ckb-next ratbagd solaar).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
if [ -z "${KX_INSIDE_SESSION:-}" ]; then
  scripts/install-deps.sh --linux ckb-next ratbagd solaar
  [ -x build/linux/agent/kestrix-agent ] || { cmake --preset linux >/dev/null &&
    cmake --build --preset linux --target kestrix-agent kestrix-osd kestrix-tray; }
  export KX_INSIDE_SESSION=1
  exec xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- "$0" "$@"
fi

HOME=$(mktemp -d /tmp/kx-idle.XXXXXX)
export HOME XDG_RUNTIME_DIR=$HOME
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$HOME"' EXIT
# ratbagd asks for its name on the system bus: a private bus of its own stands in.
system_bus=$(dbus-daemon --session --fork --print-address=1 --nopidfile)
ticks=$(getconf CLK_TCK)

declare -A pids
start() {  # start NAME COMMAND...
  local name=$1
  shift
  "$@" >"$HOME/$name.log" 2>&1 &
  pids[$name]=$!
}
start kestrix-agent build/linux/agent/kestrix-agent
start ckb-next-daemon ckb-next-daemon
DBUS_SYSTEM_BUS_ADDRESS=$system_bus start ratbagd ratbagd
start solaar solaar --window=hide
sleep 5  # start-up is not idling
declare -A before
cpu() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo -; }
for name in "${!pids[@]}"; do before[$name]=$(cpu "${pids[$name]}"); done
sleep "$seconds"
printf '%-16s %12s %10s %10s\n' program "CPU ms/${seconds}s" "VmRSS kB" "VmHWM kB"
for name in kestrix-agent ckb-next-daemon ratbagd solaar; do
  pid=${pids[$name]}
  if ! kill -0 "$pid" 2>/dev/null; then
    printf '%-16s %s\n' "$name" "ended by itself: $(tail -n 1 "$HOME/$name.log")"
    continue
  fi
  now=$(cpu "$pid")
  rss=$(awk '/^VmRSS/ { print $2 }' "/proc/$pid/status")
  hwm=$(awk '/^VmHWM/ { print $2 }' "/proc/$pid/status")
  printf '%-16s %12d %10s %10s\n' "$name" $(((now - before[$name]) * 1000 / ticks)) "$rss" "$hwm"
done
