#!/usr/bin/env bash
# The rig tests, inside the rig machine (scripts/rig-test.sh boots it once for all of them):
#   1. the uhid keyboard seen through hidraw, in both layouts (kx_rig_hidraw_tests);
#   2. the Wine probe (kx_hid_probe.exe) against the keyboard in each layout, in one fresh Wine
#      prefix with winebus's udev bus on ("Enable SDL" = 0) and udev running;
#   3. the Windows package installed in that prefix (install.cmd) and the agent driven through
#      Wine's HID stack against the keyboard in each layout (kx_agent_rig_test.exe);
#   4. the Linux agent, run by an ordinary user, against the keyboard through hidraw in each
#      layout (linux-agent-test.sh).
# Usage: run-in-rig.sh NATIVE_BUILD WINDOWS_BUILD LINUX_BUILD [OUTPUT_DIR]
# The prefix is $WINEPREFIX when it names one (scripts/rig-test.sh makes it on the host, where it
# takes seconds; in the machine nothing written reaches it); else one is made in the machine,
# which takes minutes under TCG.
# Prints what each step shows and how long it took; OUTPUT_DIR (default: a fresh folder) keeps
# the Wine and keyboard logs. Exit status 0 when every step passed.
set -u
native=$(cd "$1" && pwd)
windows=$(cd "$2" && pwd)
linux=$(cd "$3" && pwd)
out=${4:-$(mktemp -d /tmp/kx-rig-test.XXXXXX)}
mkdir -p "$out"
keyboard=$native/tools/uhid-keyboard/kestrix-uhid-keyboard
failures=()

now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }'; }
step() { printf '\n==== %s\n' "$*"; }

step "hidraw tests (kx_rig_hidraw_tests)"
t=$(now)
"$native/tests/rig/kx_rig_hidraw_tests" || failures+=("hidraw tests")
echo "timing: hidraw tests $(since "$t") s"

step "Wine prefix"
export WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko installer: nothing to download
wine=/usr/lib/wine/wine64
server=/usr/lib/wine/wineserver
end_wine() {
  timeout 60 "$server" -k >/dev/null 2>&1
  timeout 60 "$server" -w >/dev/null 2>&1 || echo "the wine server did not end within 60 s"
}
t=$(now)
if [ -n "${WINEPREFIX:-}" ] && [ -f "$WINEPREFIX/system.reg" ]; then
  echo "the prefix made on the host: $WINEPREFIX"
else
  export WINEPREFIX=/tmp/kx-rig-wine
  rm -rf "$WINEPREFIX"
  "$wine" wineboot -i >"$out/wineboot.log" 2>&1 </dev/null
  # Without SDL, winebus starts its udev bus only when told not to wait for SDL.
  "$wine" reg add 'HKLM\System\CurrentControlSet\Services\winebus' /v 'Enable SDL' \
    /t REG_DWORD /d 0 /f >"$out/reg.log" 2>&1 </dev/null
  "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >>"$out/reg.log" 2>&1 \
    </dev/null
  end_wine
  echo "timing: fresh prefix made in the machine $(since "$t") s"
fi

# Gives the keyboard in folder $1 a command and leaves its answer in $answer (never call it in
# a subshell: the count of commands given must go on).
command_keyboard() {
  local dir=$1 text=$2 name
  command_count=$((command_count + 1))
  name=$dir/cmd/$(printf '%06d' "$command_count")
  echo "$text" >"$name.cmd.tmp"
  mv "$name.cmd.tmp" "$name.cmd"
  answer="no answer"
  for _ in $(seq 500); do
    if [ -f "$name.done" ]; then
      answer=$(cat "$name.done")
      return
    fi
    sleep 0.02
  done
}

step "an ordinary user for the Linux agent"
# The Linux agent runs as a user without privileges, given the keyboard's hidraw nodes the way
# logind's uaccess gives them to the user at the seat (the rig has no logind): a rule of the
# rig's own makes them readable and writable.
id kx-user >/dev/null 2>&1 || useradd --no-create-home --home-dir /nonexistent kx-user ||
  failures+=("useradd")
mkdir -p /run/udev/rules.d
echo 'SUBSYSTEM=="hidraw", KERNELS=="0003:258A:0090.*", MODE="0666"' \
  >/run/udev/rules.d/70-kestrix-rig.rules
udevadm control --reload
id kx-user

step "Windows package installed (install.cmd)"
package="Z:${windows//\//\\}\\package\\Kestrix"
t=$(now)
timeout -k 5 300 "$wine" cmd /c "$package\\install.cmd" >"$out/install.log" 2>&1 </dev/null ||
  failures+=("install.cmd")
end_wine
echo "timing: install $(since "$t") s"

for layout in ${KX_RIG_LAYOUTS:-split combined}; do
  expect=1
  [ "$layout" = split ] && expect=5
  step "Wine probe, $layout layout"
  dir=$out/keyboard-$layout
  rm -rf "$dir"
  mkdir -p "$dir"
  command_count=0
  "$keyboard" --dir "$dir" --layout "$layout" --seed 1 2>"$dir/keyboard.log" &
  keyboard_pid=$!
  for _ in $(seq 100); do [ -f "$dir/ready" ] && break; sleep 0.05; done
  if [ ! -f "$dir/ready" ]; then
    cat "$dir/keyboard.log"
    failures+=("keyboard ($layout)")
    continue
  fi
  udevadm settle --timeout=30
  command_keyboard "$dir" "firmware 2 5"
  echo "firmware 2 5: $answer"
  t=$(now)
  # Wine's output goes to a file, never a pipe (the wine server would hold the pipe open).
  timeout -k 5 180 "$wine" "$windows/tests/rig/wine-probe/kx_hid_probe.exe" --control "$dir" \
    --firmware 2 5 --expect "$expect" >"$dir/probe.log" 2>&1 </dev/null
  status=$?
  cat "$dir/probe.log"
  echo "probe exit status $status"
  echo "timing: probe ($layout) $(since "$t") s"
  [ "$status" = 0 ] || failures+=("Wine probe ($layout)")
  echo "the keyboard's transfers (first 48 bytes of each):"
  cut -c1-120 "$dir/transfers.log"
  end_wine

  # Wine sessions begun with the keyboard plugged in. Wine 8's winebus does not hear a hidraw node
  # go away while no program holds it open, so each test that unplugs the keyboard (its name
  # says "Plugged" or "plugged") has a session of its own; the others share one, in their order.
  agent_test=$windows/tests/windows/rig/kx_agent_rig_test.exe
  "$wine" "$agent_test" --gtest_list_tests >"$dir/agent-tests.txt" 2>&1 </dev/null
  end_wine
  suite=
  tests=()
  while IFS= read -r line; do
    line=${line%$'\r'}  # Wine's console ends lines with CR LF
    line=${line%%#*}
    case $line in
      "  "*) tests+=("$suite${line//[[:space:]]/}") ;;
      *.) suite=$line ;;
    esac
  done <"$dir/agent-tests.txt"
  [ ${#tests[@]} -gt 0 ] || { cat "$dir/agent-tests.txt"; failures+=("agent test list ($layout)"); }
  shared=()
  sessions=()
  for test in "${tests[@]}"; do
    case $test in
      *[Pp]lugged*) sessions+=("$test") ;;
      *) shared+=("$test") ;;
    esac
  done
  if [ ${#shared[@]} -gt 0 ]; then
    sessions=("$(IFS=:; echo "${shared[*]}")" ${sessions[@]+"${sessions[@]}"})
  fi
  for session in ${sessions[@]+"${sessions[@]}"}; do
    step "the agent through Wine's HID stack, $layout layout: ${session//:/ }"
    command_keyboard "$dir" plug
    t=$(now)
    KX_UHID_DIR=$dir KX_UHID_LAYOUT=$layout timeout -k 5 "${KX_RIG_AGENT_TIMEOUT:-900}" "$wine" \
      "$agent_test" --gtest_filter="$session" >"$dir/agent-test.log" 2>&1 </dev/null
    status=$?
    # A filter that matched fewer tests passes in gtest: here every test must have passed.
    expected=$(($(tr -cd ':' <<<"$session" | wc -c) + 1))
    passed=$(grep -c '^\[       OK \]' "$dir/agent-test.log")
    [ "$passed" = "$expected" ] || [ "$status" != 0 ] || status=1
    grep -v '^\[----------\]\|^\[==========\]\|^Note: \|^$' "$dir/agent-test.log"
    cat "$dir/agent-test.log" >>"$dir/agent-tests.log"
    echo "timing: $layout layout, $expected test(s) $(since "$t") s, exit status $status"
    [ "$status" = 0 ] || failures+=("$session ($layout)")
    end_wine
  done

  step "the Linux agent through hidraw, $layout layout (linux-agent-test.sh)"
  t=$(now)
  udevadm trigger --subsystem-match=hidraw --action=change
  udevadm settle --timeout=30
  chmod 0777 "$dir" "$dir/cmd"
  runuser -u kx-user -- "$(dirname "$0")/linux-agent-test.sh" "$dir" "$linux" ||
    failures+=("Linux agent ($layout)")
  echo "timing: Linux agent ($layout) $(since "$t") s"

  command_keyboard "$dir" quit
  [ "$answer" = ok ] || kill "$keyboard_pid"
  wait "$keyboard_pid"
done

step "rig tests: ${#failures[@]} failed${failures[*]:+: ${failures[*]}}"
grep -h "^NOT SHOWN UNDER WINE" "$out"/keyboard-*/agent-tests.log 2>/dev/null | sort | uniq -c
[ ${#failures[@]} = 0 ]
