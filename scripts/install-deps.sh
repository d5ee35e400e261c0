#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
# --windows adds what the Windows build and its Wine tests need, --linux what the Linux agent and
# its headless tests need (hidapi, udev, sd-bus, xcb, cairo, Xvfb, a session bus), --rig what
# scripts/rig.sh needs to boot its QEMU machine (the kernel itself is fetched by the rig); other
# arguments are packages.
set -euo pipefail
# scripts/test.sh checks once for all its stages and says so to the scripts it runs.
if [ "${KX_DEPS_CHECKED:-}" = 1 ]; then exit 0; fi
extra=()
for arg in "$@"; do
  if [ "$arg" = "--windows" ]; then
    extra+=(g++-mingw-w64-x86-64-posix wine64 googletest libz-mingw-w64-dev)
  elif [ "$arg" = "--linux" ]; then
    extra+=(libhidapi-dev libudev-dev libsystemd-dev libxcb1-dev libxcb-shape0-dev
            libxcb-xkb-dev libcairo2-dev nlohmann-json3-dev xvfb xauth dbus-daemon dbus-bin
            fonts-liberation)
  elif [ "$arg" = "--rig" ]; then
    extra+=(qemu-system-x86 busybox-static udev cpio)
  else
    extra+=("$arg")
  fi
done
packages=(build-essential cmake ninja-build pkg-config git
          libgtest-dev libgmock-dev libbenchmark-dev
          libicu-dev libjpeg62-turbo-dev libpng-dev libpugixml-dev
          libfreetype-dev libfontconfig-dev fonts-dejavu-core
          libcli11-dev nlohmann-json3-dev zlib1g-dev scdoc
          clang libclang-rt-14-dev ${extra[@]+"${extra[@]}"})
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
sudo_cmd=""
[ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
export DEBIAN_FRONTEND=noninteractive
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  $sudo_cmd apt-get update -qq
  $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# The rig fetches Debian's kernel package itself (apt-get download): it needs the package lists.
if [[ " $* " == *" --rig "* ]] && ! apt-cache show linux-image-amd64 >/dev/null 2>&1; then
  $sudo_cmd apt-get update -qq
fi
