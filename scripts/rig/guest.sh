#!/bin/bash
# The rig machine's first process once its root is the overlay over the host's (see init). It
# mounts the writable shares, starts udev, then runs the job's command in its working folder
# with its environment and time limit, and leaves in the run folder:
#   stdout, stderr   the command's output (only the command's)
#   status           its exit status, written once it ended
#   timed-out        present when the time limit ended it
#   times            seconds since the kernel started, at each step
#   guest.log        this runner's own messages (udev's among them)
# shellcheck disable=SC1091
set -u
run=/kx-run
exec </dev/null >>"$run/guest.log" 2>&1

uptime_now() { cut -d' ' -f1 /proc/uptime; }
mark() { echo "$1 $(uptime_now)" >>"$run/times"; }
# Leaves the status and powers the machine off (as the first process, ending would panic).
finish() {
  echo "$1" >"$run/status.tmp"
  mv "$run/status.tmp" "$run/status"
  sync
  echo o >/proc/sysrq-trigger
  sleep 60
}
mark runner

# The job: KX_RIG_CWD, KX_RIG_TIMEOUT, KX_RIG_SHARES (tag=folder ...), KX_RIG_ENV (NAME=VALUE
# ...) and KX_RIG_ARGV, as bash arrays and words quoted by the host.
. "$run/job"

for share in "${KX_RIG_SHARES[@]}"; do
  tag=${share%%=*}
  folder=${share#*=}
  mkdir -p "$folder"
  if ! mount -t 9p -o trans=virtio,version=9p2000.L,msize=512000 "$tag" "$folder"; then
    echo "rig: cannot mount the shared folder $folder" >>"$run/stderr"
    finish 125
  fi
done

# udev, as on the host: Wine's HID bus learns of hidraw nodes from it.
/lib/systemd/systemd-udevd --daemon --resolve-names=never
udevadm trigger --type=subsystems --action=add
udevadm trigger --type=devices --action=add
udevadm settle --timeout=60
mark udev

if ! cd "$KX_RIG_CWD" 2>/dev/null; then
  echo "rig: the working folder $KX_RIG_CWD does not exist in the machine" >>"$run/stderr"
  finish 125
fi

mark command
# A session of its own, so that the time limit ends the command's whole process group.
setsid env -i "${KX_RIG_ENV[@]}" "${KX_RIG_ARGV[@]}" >>"$run/stdout" 2>>"$run/stderr" &
command_pid=$!
(
  sleep "$KX_RIG_TIMEOUT"
  touch "$run/timed-out"
  kill -TERM -- "-$command_pid" 2>/dev/null
  sleep 5
  kill -KILL -- "-$command_pid" 2>/dev/null
) &
watchdog_pid=$!
wait "$command_pid"
status=$?
kill "$watchdog_pid" 2>/dev/null
mark ended
finish "$status"
