#!/usr/bin/env bash
# kestrix-tool.exe under Wine, as a user runs it: its commands on files in a scratch folder (the
# real Windows platform on real files), each checked by its output, exit status and files.
# Wine's output goes to files, never to a pipe.
set -u
: "${WINEPREFIX:?run the Windows tests through scripts/windows-test.sh}"
wine=${KX_WINE:-/usr/lib/wine/wine64}
tool=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/kx-tool-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0

# run STATUS ARGS...: runs the tool with its output in $work/out and $work/err and checks the
# exit status.
run() {
  local want=$1
  shift
  "$wine" "$tool" "$@" >"$work/out" 2>"$work/err" </dev/null
  local got=$?
  if [ "$got" != "$want" ]; then
    echo "FAILED: kestrix-tool $* exited $got, not $want"
    sed 's/^/  err: /' "$work/err"
    failures=$((failures + 1))
  fi
}
# expect FILE TEXT: the file holds the text.
expect() {
  if ! grep -qF -- "$2" "$1"; then
    echo "FAILED: $(basename "$1") lacks: $2"
    sed 's/^/  /' "$1" | head -20
    failures=$((failures + 1))
  fi
}
win() { echo "Z:${1//\//\\}"; }

p=$(win "$work/p.ini")
run 0 --version
expect "$work/out" "kestrix-tool 1.0.0"
run 0 profile set-key --help
expect "$work/out" "sync-index N"
run 2 profile set-colour "$p" Nokey red
expect "$work/err" "kestrix-tool: \"Nokey\" is no key"

# ini: a new file is UTF-16 with FF FE, read back as the agent reads it.
run 0 ini set "$(win "$work/t.ini")" Sec Key -7
[ "$(head -c 2 "$work/t.ini" | od -An -tx1 | tr -d ' ')" = fffe ] ||
  { echo "FAILED: t.ini does not start with FF FE"; failures=$((failures + 1)); }
run 0 ini get-int "$(win "$work/t.ini")" sec KEY 5
expect "$work/out" "-7"

# The profile commands: a profile built by the set commands, exported, imported, checked.
run 0 profile set-effect "$p" per-key --level 3
run 0 profile set-colour "$p" all "#102030"
run 0 profile set-colour "$p" --layout 0 Esc red
run 0 profile set-key "$p" G1 launch --program 'C:\Games\racer.exe'
run 0 profile set-macro "$p" G2 "01 00 04 00 05"
expect "$work/out" "G2: macro 512"
run 0 profile link "$p" racer.exe
run 0 profile validate "$p"
expect "$work/out" "no problems"
run 0 profile show "$p"
expect "$work/out" '"programPath": "C:\\Games\\racer.exe"'
expect "$work/out" '"linkExe": ["racer.exe"'
run 0 profile export "$p" -o "$(win "$work/p.json")"
expect "$work/p.json" '"Esc": "#FF0000"'
expect "$work/p.json" '"function": "launch"'
# Onto the file it came from, import changes no byte; a new file holds the same profile (its
# keys in the order the agent saves them).
cp "$work/p.ini" "$work/before.ini"
run 0 profile import "$(win "$work/p.json")" "$p"
cmp -s "$work/p.ini" "$work/before.ini" ||
  { echo "FAILED: import onto the same profile changed the bytes"; failures=$((failures + 1)); }
run 0 profile import "$(win "$work/p.json")" "$(win "$work/copy.ini")"
run 0 profile export "$(win "$work/copy.ini")" -o "$(win "$work/copy.json")"
cmp -s "$work/p.json" "$work/copy.json" ||
  { echo "FAILED: the imported copy exports differently"; failures=$((failures + 1)); }
run 1 profile show "$(win "$work/none.ini")"
expect "$work/err" "none.ini: no such profile file"

# Pictures are real PNG files.
run 0 profile render "$p" "$(win "$work/k.png")" 0
expect "$work/out" "117 keys in the colours of layout 0"
[ "$(head -c 8 "$work/k.png" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] ||
  { echo "FAILED: k.png is no PNG file"; failures=$((failures + 1)); }

# Text as the agent decodes it.
printf '\xff\xfeA\x00\xe9\x00' >"$work/u.txt"
run 0 text cat "$(win "$work/u.txt")"
[ "$(cat "$work/out")" = "$(printf 'A\xc3\xa9')" ] ||
  { echo "FAILED: text cat gave $(od -An -tx1 "$work/out")"; failures=$((failures + 1)); }

# The progress window's picture, drawn on the Windows desktop: skins of exact colours give the
# very bytes the other builds write.
here=$(dirname "$0")
"$here/../../ui/progress_skins.sh" "$work/skins"
run 0 render-progress "$(win "$work/skins")" 40 "$(win "$work/p.png")"
expect "$work/out" "shape: cut by the mask (3 rectangles)"
expect "$work/out" "bar: position 40 of 0..100, 40 of 100 pixels full"
cmp -s "$work/p.png" "$here/../../ui/progress_40.png" ||
  { echo "FAILED: render-progress drew another picture"; failures=$((failures + 1)); }
run 1 render-progress "$(win "$work/none")" 40 "$(win "$work/p.png")"
expect "$work/err" "no such folder"

run 0 decode-report 0D 03 02 00 00 00 00 00 00
expect "$work/out" "WM_DEVICE_EVENT 0x2 0x100da"

# No agent runs here: the channel works, and says so.
run 1 agent status
expect "$work/out" "agent: not running"
run 1 agent write-profile
expect "$work/err" "the agent is not running"

if [ "$failures" -ne 0 ]; then
  echo "$failures checks failed"
  exit 1
fi
echo "all checks passed"
