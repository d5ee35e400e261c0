#!/usr/bin/env bash
# The rig tests: builds the uhid keyboard, its hidraw test, the Wine probe, the Windows package,
# the agent's rig test program and the Linux agent, makes a fresh Wine prefix here (kept in
# build/rig/ and reused: the machine never writes to it), then boots the rig once
# (scripts/rig.sh) to run them all on a real Linux HID stack (tests/rig/run-in-rig.sh).
# The logs of Wine and of the keyboard are kept in build/rig-test/.
#   KX_RIG_TEST_TIMEOUT  seconds the tests may take in the machine (default 2400)
#   KX_RIG_LAYOUTS       the keyboard layouts to test (default "split combined")
# Exit status: 0 when all passed, 1 when a test failed, and the rig's own statuses (69: this
# machine cannot run the rig, said plainly; 124: timed out; 125: the rig failed).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --rig --windows --linux
export KX_DEPS_CHECKED=1

cmake --preset default >/dev/null
cmake --build --preset default -j2 --target kestrix-uhid-keyboard kx_rig_hidraw_tests
cmake --preset windows >/dev/null
cmake --build --preset windows -j2 --target kx_hid_probe kx_agent_rig_test package
cmake --preset linux >/dev/null
cmake --build --preset linux -j2 --target kestrix-agent kestrix-osd kestrix-tray kestrix-tool \
  kx_front_window kx_window_pixels kx_bus_window kx_skins

# The prefix, made where Wine is fast; the machine sees it read-only under its overlay.
wine=/usr/lib/wine/wine64
server=/usr/lib/wine/wineserver
version=$("$wine" --version | tr -c 'A-Za-z0-9.\n' '_')
prefix=$PWD/build/rig/wine-prefix-$version
if [ ! -f "$prefix/.kx-complete" ]; then
  echo "rig-test: making the Wine prefix $prefix"
  rm -rf "$prefix"
  mkdir -p "$(dirname "$prefix")"
  (
    export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    "$wine" wineboot -i
    # Without SDL, winebus starts its udev bus only when told not to wait for SDL.
    "$wine" reg add 'HKLM\System\CurrentControlSet\Services\winebus' /v 'Enable SDL' \
      /t REG_DWORD /d 0 /f
    "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f
    "$server" -k || true
    "$server" -w
  ) >build/rig/wine-prefix.log 2>&1 </dev/null
  touch "$prefix/.kx-complete"
fi

out=build/rig-test
rm -rf "$out"
mkdir -p "$out"
status=0
scripts/rig.sh --timeout "${KX_RIG_TEST_TIMEOUT:-2400}" --share "$out" --env WINEPREFIX="$prefix" \
  --env KX_RIG_LAYOUTS="${KX_RIG_LAYOUTS:-split combined}" \
  -- tests/rig/run-in-rig.sh build/default build/windows build/linux "$PWD/$out" || status=$?
exit "$status"
