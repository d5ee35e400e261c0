#!/usr/bin/env bash
# Installs what is missing and runs every test, in stages (CI runs them all):
#   plain       the simulated-desktop build and its whole test suite;
#   sanitizers  the suite under AddressSanitizer + UBSan, the thread tests under ThreadSanitizer
#               and a smoke run of every fuzz target (scripts/ci-sanitizers.sh);
#   windows     the Windows programs cross-built with MinGW-w64 and their tests under Wine
#               (scripts/windows-test.sh);
#   linux       the Linux agent and kestrix-tool built for Linux, their tests on a private
#               session bus and Xvfb, and the Debian package (scripts/linux-test.sh);
#   rig         a QEMU machine on Debian's kernel with the keyboard as a uhid device: the
#               keyboard through hidraw, and the Windows package under Wine through Wine's HID
#               stack (scripts/rig-test.sh). When this machine cannot run QEMU the stage says so
#               plainly and the run goes on.
# KX_STAGES chooses stages, e.g. KX_STAGES=plain scripts/test.sh for the quick run.
set -euo pipefail
cd "$(dirname "$0")/.."

stages=${KX_STAGES:-plain sanitizers windows linux rig}
jobs=$(nproc)
start=$SECONDS
banner() { printf '\n==== %s (at %d s)\n' "$1" $((SECONDS - start)); }
wants() { [[ " $stages " == *" $1 "* ]]; }

# One apt-get run for every stage.
deps=()
wants windows && deps+=(--windows)
wants linux && deps+=(--linux)
wants rig && deps+=(--windows --rig)
scripts/install-deps.sh ${deps[@]+"${deps[@]}"}
export KX_DEPS_CHECKED=1

if wants plain; then
  banner "Plain build and tests"
  cmake --preset default >/dev/null
  cmake --build --preset default -j "$jobs"
  ctest --preset default -j "$jobs"
fi

if wants sanitizers; then
  banner "Sanitizer stage"
  KX_JOBS=$jobs scripts/ci-sanitizers.sh
fi

if wants windows; then
  banner "Windows build and Wine tests"
  scripts/windows-test.sh
fi

if wants linux; then
  banner "Linux build and tests"
  scripts/linux-test.sh
fi

if wants rig; then
  banner "The rig: the keyboard on a real HID stack"
  status=0
  scripts/rig-test.sh || status=$?
  if [ "$status" = 69 ]; then
    echo "==== THE RIG STAGE DID NOT RUN: this machine cannot run the rig (the reason is above)"
    stages=${stages/rig/rig (could not run here)}
  elif [ "$status" != 0 ]; then
    exit "$status"
  fi
fi

banner "All stages passed: $stages"
