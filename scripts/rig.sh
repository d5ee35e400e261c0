#!/usr/bin/env bash
# Runs a command inside a QEMU machine that boots Debian's kernel with this machine's root
# shared read-only under a tmpfs overlay: every program and library of this machine runs there
# unchanged, as root, on a real Linux HID stack (uhid, hidraw, udev). The command's standard
# output and error come back here as they are written, and its exit status exactly.
#
# Usage: scripts/rig.sh [options] -- COMMAND [ARGS...]
#   --timeout S        end the command after S seconds (default 600)
#   --memory M         the machine's memory in MiB (default 2048)
#   --cpus N           its processors (default 2)
#   --env NAME[=VALUE] carry NAME into the machine, with its value here or VALUE; repeatable
#                      (PATH, LANG, LC_ALL and TZ are carried when set)
#   --share DIR        DIR is writable in the machine and what the command writes there
#                      reaches this machine; repeatable (everything else it writes is lost)
#   --cache DIR        where the kernel and the initramfs are kept (default build/rig, or
#                      KX_RIG_CACHE)
#   --keep             keep the run folder (console log, times) and say where it is
#   --quiet            no "rig:" lines of progress, only failures
#   --prepare          only fetch the kernel and build the initramfs
#
# Exit status: the command's own; 124 when the time limit ended it (or the machine hung);
# 125 when the rig failed (the machine did not start or come back); 69 when this machine cannot
# run the rig at all (no QEMU, no kernel package reachable): the reason is said on stderr.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
# shellcheck source=scripts/rig/image.sh
. "$here/rig/image.sh"

timeout=600
memory=2048
cpus=2
cache=${KX_RIG_CACHE:-$top/build/rig}
keep=0
quiet=0
prepare_only=0
env_words=()
shares=()

usage() {
  sed -n '6,19p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}
positive() { [[ "$2" =~ ^[1-9][0-9]*$ ]] || { echo "rig: $1 takes a positive number" >&2; exit 2; }; }

while (($#)); do
  case $1 in
    --timeout) positive "$1" "${2:-}"; timeout=$2; shift 2 ;;
    --memory) positive "$1" "${2:-}"; memory=$2; shift 2 ;;
    --cpus) positive "$1" "${2:-}"; cpus=$2; shift 2 ;;
    --env)
      [ -n "${2:-}" ] || usage
      if [[ "$2" == *=* ]]; then
        env_words+=("$2")
      elif [ -n "${!2+set}" ]; then
        env_words+=("$2=${!2}")
      fi
      shift 2 ;;
    --share)
      [ -d "${2:-}" ] || { echo "rig: --share needs an existing folder" >&2; exit 2; }
      shares+=("$(cd "$2" && pwd)")
      shift 2 ;;
    --cache) [ -n "${2:-}" ] || usage; cache=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    --quiet) quiet=1; shift ;;
    --prepare) prepare_only=1; shift ;;
    --) shift; break ;;
    -h | --help) usage ;;
    *) usage ;;
  esac
done
if ((!prepare_only && $# == 0)); then usage; fi

say() { ((quiet)) || echo "rig: $*" >&2; }

qemu=$(command -v qemu-system-x86_64 || true)
[ -n "$qemu" ] ||
  rig_unavailable "qemu-system-x86_64 is missing (scripts/install-deps.sh --rig installs it)"
[ -x /lib/systemd/systemd-udevd ] ||
  rig_unavailable "systemd-udevd is missing (scripts/install-deps.sh --rig installs udev)"

mkdir -p "$cache"
cache=$(cd "$cache" && pwd)
rig_prepare "$cache"
if ((prepare_only)); then
  say "kernel $RIG_KERNEL_RELEASE: $RIG_KERNEL"
  say "initramfs: $RIG_INITRD"
  exit 0
fi

# The run folder: the job and the runner go in; output, status and times come out.
mkdir -p "$cache/runs"
run=$(mktemp -d "$cache/runs/run.XXXXXX")
cp "$here/rig/guest.sh" "$run/guest.sh"
: >"$run/stdout"
: >"$run/stderr"
{
  printf 'KX_RIG_CWD=%q\n' "$PWD"
  printf 'KX_RIG_TIMEOUT=%q\n' "$timeout"
  words=(HOME=/root USER=root LOGNAME=root SHELL=/bin/bash)
  for name in PATH LANG LC_ALL TZ; do
    if [ -n "${!name+set}" ]; then words+=("$name=${!name}"); fi
  done
  words+=(${env_words[@]+"${env_words[@]}"})
  printf 'KX_RIG_ENV=('; printf '%q ' "${words[@]}"; printf ')\n'
  printf 'KX_RIG_SHARES=('
  for i in "${!shares[@]}"; do printf '%q ' "share$i=${shares[$i]}"; done
  printf ')\n'
  printf 'KX_RIG_ARGV=('; printf '%q ' "$@"; printf ')\n'
} >"$run/job"

qemu_args=(-accel tcg -m "$memory" -smp "$cpus" -nodefaults -no-user-config -display none
           -no-reboot -serial "file:$run/console.log" -monitor none
           -kernel "$RIG_KERNEL" -initrd "$RIG_INITRD"
           -append "console=ttyS0 quiet panic=-1"
           -fsdev "local,id=host,path=/,readonly=on,security_model=none,multidevs=remap"
           -device "virtio-9p-pci,fsdev=host,mount_tag=host"
           -fsdev "local,id=kxrun,path=$run,security_model=none"
           -device "virtio-9p-pci,fsdev=kxrun,mount_tag=kxrun")
for i in "${!shares[@]}"; do
  qemu_args+=(-fsdev "local,id=share$i,path=${shares[$i]},security_model=none,multidevs=remap"
              -device "virtio-9p-pci,fsdev=share$i,mount_tag=share$i")
done

say "booting kernel $RIG_KERNEL_RELEASE (TCG, $cpus processors, $memory MiB) for: $*"
started=$(date +%s.%N)
# The machine's own limit covers booting, udev and powering off besides the command's time.
machine_limit=$((timeout + 300))
timeout -k 10 "$machine_limit" "$qemu" "${qemu_args[@]}" </dev/null >"$run/qemu.log" 2>&1 &
machine=$!
# The command's output as it comes; tail reads what is left once the machine is gone.
tail -s 0.2 -n +1 -f --pid="$machine" "$run/stdout" &
out_tail=$!
tail -s 0.2 -n +1 -f --pid="$machine" "$run/stderr" >&2 &
err_tail=$!
machine_status=0
wait "$machine" || machine_status=$?
wait "$out_tail" "$err_tail" || true
ended=$(date +%s.%N)

# The times the runner marked, in seconds since the kernel started.
time_of() { awk -v step="$1" '$1 == step { print $2 }' "$run/times" 2>/dev/null; }
summary() {
  local wall udev command finished
  wall=$(awk -v a="$started" -v b="$ended" 'BEGIN { printf "%.1f", b - a }')
  udev=$(time_of udev)
  command=$(time_of command)
  finished=$(time_of ended)
  if [ -n "$command" ] && [ -n "$finished" ]; then
    say "$(awk -v r="$(time_of runner)" -v u="$udev" -v c="$command" -v d="$finished" -v w="$wall" \
      'BEGIN { printf "booted in %.1f s, udev ready %.1f s later, the command took %.1f s; %.1f s in all", r, u - r, d - c, w }')"
  else
    say "the machine ran $wall s"
  fi
}
keep_run() {
  echo "rig: the run folder is kept: $run (console.log, guest.log, qemu.log)" >&2
}
show_console() {
  echo "rig: the machine's console ended with:" >&2
  tail -n 30 "$run/console.log" 2>/dev/null | sed 's/^/rig:   /' >&2 || true
}

if [ -f "$run/timed-out" ]; then
  echo "rig: the command timed out after $timeout s and was ended: $*" >&2
  summary
  keep_run
  exit 124
fi
if [ "$machine_status" = 124 ] || [ "$machine_status" = 137 ]; then
  echo "rig: the machine did not finish within $machine_limit s and was stopped" >&2
  show_console
  keep_run
  exit 124
fi
if [ ! -f "$run/status" ]; then
  echo "rig: the machine ended (QEMU status $machine_status) without the command's status" >&2
  tail -n 10 "$run/qemu.log" 2>/dev/null | sed 's/^/rig:   qemu: /' >&2 || true
  show_console
  keep_run
  exit 125
fi
status=$(cat "$run/status")
summary
if ((keep)); then keep_run; else rm -rf "$run"; fi
exit "$status"
