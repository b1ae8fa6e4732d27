#!/usr/bin/env bash
# Interrupts playlist-convert.exe under Wine (which hands SIGINT to the
# program as Ctrl+C) while it writes a result over an existing file, and
# checks that the file is left as it was, with nothing beside it.
#   scripts/windows-interrupt.sh WINDOWS_EXE
# WINEPREFIX must name a prefix made with wineboot.
set -euo pipefail
windows_exe=$(realpath "$1")
wine=${PLC_WINE:-/usr/lib/wine/wine64}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
printf 'old\r\n' > out.dpl

# An endless list, so the program is still writing when Ctrl+C comes.
{ printf '#EXTM3U\n'; yes $'#EXTINF:-1,Channel\nhttp://a/1' || true; } |
  "$wine" "$windows_exe" --to dpl -o out.dpl - &
converter=$!
sleep 3
pid=$(pgrep -f -n "^$windows_exe") || { echo "the program did not start"; exit 1; }
kill -INT "$pid"
status=0
wait "$converter" || status=$?

passed=0
failed=0
check() {
  if eval "$2"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $1"; fi
}
# Wine hands on the low byte of the status a Ctrl+C gives (0xC000013A).
check "exit status $status is the one of Ctrl+C" "((status == 0x3A))"
check "the old file is as it was" "[[ \$(cat out.dpl) == \$'old\r' ]]"
check "nothing is left beside it: $(ls -A | tr '\n' ' ')" "[[ \$(ls -A) == out.dpl ]]"
echo "playlist-convert.exe interrupted:"
echo "$passed passed, $failed failed"
((failed == 0))
