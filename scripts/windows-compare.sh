#!/usr/bin/env bash
# Runs playlist-convert.exe under Wine and the Linux playlist-convert on the
# same lists, and checks that both give the same bytes and exit status for
# every source and target format, in code pages given by name and in the
# system's (Wine's ANSI code page, named to the Linux program).
#   scripts/windows-compare.sh WINDOWS_EXE LINUX_PROGRAM
# WINEPREFIX must name a prefix made with wineboot.
set -euo pipefail
windows_exe=$(realpath "$1")
linux_program=$(realpath "$2")
wine=${PLC_WINE:-/usr/lib/wine/wine64}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Lists of each kind, marked and unmarked, with names the code pages differ on.
printf '\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:-1,央视一套\r\nhttp://a/1\r\n#EXTINF:-1,Café\r\nrtmp://b/2\r\n' \
  > utf8.m3u
printf '#EXTM3U\n#EXTINF:-1,Caf\xE9 \xC0 la carte\nhttp://a/1\n#EXTINF:0,X\nx\n#EXTINF:-1,Late' \
  > ansi.m3u
printf '\xFF\xFE' > utf16.dpl
printf 'DAUMPLAYLIST\r\n1*file*http://a/1\r\n1*title*新闻\r\n1*played*0\r\n2*file*b\r\n2*title*B\r\n' |
  iconv -f UTF-8 -t UTF-16LE >> utf16.dpl
printf 'DAUMPLAYLIST\n1*file*http://a/\xE9\n1*title*\xC9t\xE9\n1*played*0\n' > ansi.dpl
printf 'News,http://a/1\r\nCaf\xE9,http://b/2\r\n' > ansi.txt
: > empty.txt

acp=$("$wine" reg query 'HKLM\System\CurrentControlSet\Control\Nls\CodePage' /v ACP 2>/dev/null |
  tr -d '\r' | awk '$1 == "ACP" { print $3 }')
if [[ -z $acp ]]; then
  echo "cannot read Wine's ANSI code page" >&2
  exit 1
fi
system=windows-$acp
[[ $acp == 65001 ]] && system=UTF-8

passed=0
failed=0
# compare WINDOWS_OPTIONS -- LINUX_OPTIONS: the same list through both programs.
compare() {
  local windows=() linux=()
  while [[ $1 != -- ]]; do windows+=("$1"); shift; done
  shift
  linux=("$@")
  local wstatus=0 lstatus=0
  "$wine" "$windows_exe" "${windows[@]}" > windows.out 2> /dev/null || wstatus=$?
  "$linux_program" "${linux[@]}" > linux.out 2> /dev/null || lstatus=$?
  if [[ $wstatus == "$lstatus" ]] && cmp -s windows.out linux.out; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "DIFFERENT: ${linux[*]} (exit $wstatus on Windows, $lstatus on Linux)"
    diff <(od -An -c windows.out) <(od -An -c linux.out) | head -n 8 || true
  fi
}

# Each list with the code pages it is read and written in: INPUT:OUTPUT, or
# "system" for the system's code page. A character the output code page
# cannot hold is left out: its substitute is the system's own ('?' on Windows,
# the converter's on Linux).
declare -A encodings=(
  [utf8.m3u]="windows-1252:UTF-8 windows-1252:UTF-16LE windows-1252:UTF-16BE windows-1252:GBK"
  [utf16.dpl]="UTF-8:UTF-8 UTF-8:UTF-16BE UTF-8:GBK"
  [ansi.m3u]="system windows-1252:windows-1252 windows-1252:UTF-8 windows-1252:UTF-16BE
              windows-1251:UTF-8 windows-1251:windows-1251"
  [ansi.dpl]="system windows-1252:UTF-8 windows-1252:UTF-16LE windows-1251:windows-1251"
  [ansi.txt]="system windows-1252:UTF-8"
  [empty.txt]="system windows-1252:UTF-8"
)
for list in "${!encodings[@]}"; do
  for target in txt m3u dpl; do
    for pair in ${encodings[$list]}; do
      if [[ $pair == system ]]; then
        # Each program's own idea of the system's code page.
        compare --to "$target" "$list" -- \
          --to "$target" --input-encoding "$system" --output-encoding "$system" "$list"
        continue
      fi
      options=(--to "$target" --input-encoding "${pair%%:*}" --output-encoding "${pair#*:}")
      compare "${options[@]}" "$list" -- "${options[@]}" "$list"
      compare "${options[@]}" --extended --eol lf --bom no "$list" -- \
        "${options[@]}" --extended --eol lf --bom no "$list"
    done
  done
done

# A result written to a file, replacing one there, and standard input.
for target in txt dpl; do
  printf 'old content\r\n' > windows.$target
  cp windows.$target linux.$target
  "$wine" "$windows_exe" --output-encoding UTF-8 -o windows.$target - < utf8.m3u || true
  "$linux_program" --output-encoding UTF-8 -o linux.$target - < utf8.m3u || true
  if cmp -s windows.$target linux.$target; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "DIFFERENT: -o file.$target from standard input"
  fi
done

# A message written to a file names the file whole, whatever the code page
# holds: both programs write the name's UTF-8 bytes.
name='频道 ☃ Café.dpl'
"$wine" "$windows_exe" --to m3u "$name" > /dev/null 2> windows.err || true
"$linux_program" --to m3u "$name" > /dev/null 2> linux.err || true
if grep -qF "playlist-convert: $name: " windows.err && grep -qF "playlist-convert: $name: " linux.err; then
  passed=$((passed + 1))
else
  failed=$((failed + 1))
  echo "DIFFERENT: the name of a missing file in a message to a file:"
  od -An -c windows.err | head -n 4
fi

echo "playlist-convert.exe against playlist-convert (Wine's code page $acp):"
echo "$passed passed, $failed failed"
((failed == 0))
