#!/usr/bin/env bash
# Builds the Linux agent (preset linux) and runs its tests, headless: the pieces, the HID library
# over stand-in nodes, the backend contracts, the bus interface on a private session bus and the
# agent end to end on a private bus and Xvfb. Then lays out its Debian package. What it needs is
# installed first (scripts/install-deps.sh --linux). Arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --linux
cmake --preset linux >/dev/null
cmake --build --preset linux -j2
ctest --preset linux -j2 "$@"
(cd build/linux && cpack -G DEB >/dev/null)
echo "Package: $(ls -1 build/linux/kestrix_*.deb)"
