#!/usr/bin/env bash
# The Linux agent on the rig's real HID stack: kestrix-agent (no virtual keyboard) reaches the
# uhid keyboard through hidraw, on a private session bus and Xvfb, driven by kestrix-tool as a
# user drives it and by the keyboard's control folder. Checks what reaches the keyboard's memory
# and the agent's files, its bus properties, screenshots of the OSD and the progress window, the
# program a G key starts, a linked program coming to the front, unplug and plug, a stalled
# keyboard, garbage, and a second agent.
# Usage: linux-agent-test.sh KEYBOARD_DIR LINUX_BUILD (run inside the rig by run-in-rig.sh)
set -u
dir=$1
build=$(cd "$2" && pwd)
if [ -z "${KX_INSIDE_SESSION:-}" ]; then
  export KX_INSIDE_SESSION=1
  exec xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- "$0" "$@"
fi

agent=$build/agent/kestrix-agent
tool=$build/tools/kestrix-tool/kestrix-tool
pixels=$build/tests/linux/kx_window_pixels
HOME=$(mktemp -d /tmp/kx-linux-agent.XXXXXX)
export HOME XDG_RUNTIME_DIR=$HOME
unset XDG_CONFIG_HOME XDG_STATE_HOME
profiles=$HOME/.config/Kestrix/Profiles
failures=0
count=0

fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
# keyboard COMMAND: gives the keyboard a command and waits for its answer ("ok" passes).
keyboard() {
  count=$((count + 1))
  local name
  name=$dir/cmd/linux-$(printf '%06d' "$count")
  echo "$1" >"$name.cmd.tmp" && mv "$name.cmd.tmp" "$name.cmd"
  for _ in $(seq 500); do
    [ -f "$name.done" ] && break
    sleep 0.02
  done
  [ "$(cat "$name.done" 2>/dev/null)" = ok ] || fail "keyboard: $1: $(cat "$name.done" 2>/dev/null)"
}
# eventually SECONDS COMMAND...: the command succeeds within the time.
eventually() {
  local seconds=$1
  shift
  for _ in $(seq $((seconds * 5))); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.2
  done
  return 1
}
status_has() { "$tool" agent status 2>/dev/null | grep -qx "$1"; }
memory_has() { keyboard dump && grep -q "$1" "$dir/memory.txt"; }

keyboard "firmware 1 5"
keyboard plug
"$agent" 2>"$HOME/agent.log" &
agent_pid=$!

# The arrival: the settings file says the keyboard is there, with its firmware version.
eventually 90 status_has "Plug: 1" || fail "the keyboard did not arrive"
status_has "FWVersion: 15" || fail "the firmware version: $("$tool" agent status | grep FW)"
# The same on the bus, as the agent's properties.
property() {
  dbus-send --session --print-reply=literal --dest=org.kestrix.Agent /org/kestrix/Agent \
    org.freedesktop.DBus.Properties.Get string:org.kestrix.Agent1 "string:$1" 2>&1 | xargs
}
[ "$(property Present)" = "variant boolean true" ] || fail "Present: $(property Present)"
[ "$(property FirmwareVersion)" = "variant 15" ] || fail "FirmwareVersion: $(property FirmwareVersion)"
# A second agent ends at once and leaves the first one running.
timeout 20 "$agent" 2>/dev/null || fail "a second agent ended with status $?"
kill -0 "$agent_pid" 2>/dev/null || fail "the first agent ended too"

# The configuration program's window, played on the bus.
"$build/tests/linux/kx_bus_window" Kestrix >"$HOME/kestrix.signals" 2>&1 &
config_pid=$!
eventually 10 grep -qx claimed "$HOME/kestrix.signals" || fail "cannot claim Kestrix: $(cat "$HOME/kestrix.signals")"

# The mode key on the keyboard: the agent tells the configuration program (WM_PROFILE_SELECT,
# 0x658, to its inner window), takes mode 2 into the settings, and our OSD program shows it on
# the display, its text in the OSD colour (red by default).
keyboard "select-mode 2"
eventually 10 grep -qx "Kestrix/Kestrix 1624 0 2" "$HOME/kestrix.signals" ||
  fail "no WM_PROFILE_SELECT to Kestrix/Kestrix: $(cat "$HOME/kestrix.signals")"
eventually 20 status_has "Profile: 2" || fail "the mode key did not reach the settings"
property_is() { [ "$(property "$1")" = "$2" ]; }
eventually 10 property_is Mode "variant byte 2" || fail "Mode: $(property Mode)"
osd_shows_red() {
  local shot
  shot=$("$pixels" "Kestrix OSD" ff0000 2>/dev/null) && [ "$(cut -d' ' -f3 <<<"$shot")" -gt 50 ]
}
eventually 20 osd_shows_red || fail "no OSD with red text on the display: $("$pixels" "Kestrix OSD" ff0000 2>&1)"

# A profile write asked as a user asks it: Esc disabled in mode 2.
"$tool" profile set-key "$profiles/Profile 2.ini" Esc disabled || fail "profile set-key"
"$tool" agent write-profile --timeout 120 >"$HOME/write.out" 2>&1 &
write_pid=$!
# The progress window on the display during the write: the skins' size, its corners cut away
# by the mask (the black root shows through them).
progress=
for _ in $(seq 100); do
  progress=$("$pixels" ZULQuarvexProgressbar 000000 2>/dev/null) && break
  sleep 0.05
done
case $progress in
  "420 44 "[1-9]*) echo "the progress window on the display: $progress" ;;
  *) fail "the progress window during the write: '$progress'" ;;
esac
wait "$write_pid" || fail "write-profile: $(cat "$HOME/write.out")"
cat "$HOME/write.out"
memory_has "^matrix 2 [1-9][0-9]* [0-9A-Fa-f][0-9A-Fa-f]00" || fail "mode 2's key matrix: $(grep '^matrix 2' "$dir/memory.txt" | cut -c1-40)"
memory_has "^mode 2$" || fail "the keyboard's mode: $(grep '^mode' "$dir/memory.txt")"

# A lighting write: effect 4 in one colour.
"$tool" profile set-effect "$profiles/Profile 2.ini" single-colour --colour '#123456' ||
  fail "profile set-effect"
out=$("$tool" agent write-lighting --timeout 120 2>&1) || fail "write-lighting: $out"
echo "$out"
memory_has "^effect 2 4$" || fail "mode 2's effect: $(grep '^effect 2' "$dir/memory.txt")"
memory_has "^colour 2 563412$" || fail "mode 2's colour: $(grep '^colour 2' "$dir/memory.txt")"

# G1 given a program: pressed on the keyboard (report 08, matrix code 0, down then up), the
# agent starts it.
marker=$HOME/launched
printf '#!/bin/sh\ntouch %s\n' "$marker" >"$HOME/launch-me"
chmod +x "$HOME/launch-me"
"$tool" profile set-key "$profiles/Profile 2.ini" G1 launch --program "$HOME/launch-me" ||
  fail "profile set-key G1"
"$tool" agent reload >/dev/null || fail "reload"
sleep 1
keyboard "report 08 00 01 00 00 00 00 00 00"
keyboard "report 08 00 00 00 00 00 00 00 00"
eventually 20 test -f "$marker" || fail "G1 did not start its program"

# A program linked to mode 3's profile comes to the front: the agent switches the keyboard.
"$tool" profile link "$profiles/Profile 3.ini" "$HOME/racer" || fail "profile link"
"$tool" agent reload >/dev/null || fail "reload"
cp "$build/tests/linux/kx_front_window" "$HOME/racer"
"$HOME/racer" &
front_pid=$!
eventually 30 memory_has "^mode 3$" || fail "the linked program did not select mode 3"
kill -TERM "$front_pid"
wait "$front_pid"

# Unplugged and plugged in again, answering the arrival's queries with random bytes: the agent
# follows, and once the keyboard answers properly the mode key works again.
keyboard unplug
eventually 30 status_has "Plug: 0" || fail "the removal did not reach the settings"
keyboard "garbage on"
keyboard plug
eventually 90 status_has "Plug: 1" || fail "the keyboard did not come back (garbage answers)"
keyboard "garbage off"
keyboard "select-mode 4"
eventually 20 status_has "Profile: 4" || fail "the mode key after the re-plug"

# A stalled keyboard costs a write bounded time; once it answers, the agent works on.
keyboard "stall on"
SECONDS=0
"$tool" agent write-profile --timeout 120 >/dev/null 2>&1 || fail "write-profile, stalled"
echo "profile write against a stalled keyboard: ${SECONDS} s"
[ "$SECONDS" -le 30 ] || fail "the stalled write took ${SECONDS} s"
keyboard "stall off"
keyboard "select-mode 5"
eventually 20 status_has "Profile: 5" || fail "the mode key after the stall"

# Random input reports: the agent lives, its files stay whole, and the mode key works on.
keyboard "garbage-reports 200"
sleep 2
kill -0 "$agent_pid" 2>/dev/null || fail "the agent ended on garbage"
"$tool" profile validate "$profiles/Profile 2.ini" >/dev/null || fail "Profile 2.ini after garbage"
keyboard "select-mode 1"
eventually 20 status_has "Profile: 1" || fail "the mode key after garbage"

kill "$config_pid"
wait "$config_pid" 2>/dev/null

# SIGTERM ends the agent cleanly.
kill -TERM "$agent_pid"
wait "$agent_pid"
status=$?
[ "$status" = 0 ] || fail "the agent ended with status $status"
kill -0 "$agent_pid" 2>/dev/null && fail "the agent still runs"
[ "$failures" = 0 ] || sed 's/^/  agent: /' "$HOME/agent.log" | tail -20
echo "linux agent: $failures failed"
[ "$failures" = 0 ]
