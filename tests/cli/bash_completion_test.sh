#!/usr/bin/env bash
# The completion as bash-completion drives it: each case gives the words as
# bash splits them ("=" is a word of its own) and the replies expected, in order.
# Usage: bash_completion_test.sh COMPLETION-FILE
set -uo pipefail
source /usr/share/bash-completion/bash_completion || exit 1
source "$1" || exit 1
here=$(mktemp -d)
trap 'rm -rf "$here"' EXIT
cd "$here" && touch list.m3u list.dpl notes.json

failures=0
expect() {
  local want=$1
  shift
  COMP_WORDS=(playlist-convert "$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE="${COMP_WORDS[*]}"
  COMP_LINE=${COMP_LINE// = /=}
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _playlist_convert playlist-convert "${COMP_WORDS[-1]}" "${COMP_WORDS[-2]}"
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd ' ')
  if [[ $got != "$want" ]]; then
    echo "FAIL: '$COMP_LINE' offers '$got', not '$want'" >&2
    failures=$((failures + 1))
  fi
}

expect 'dpl m3u txt' --to ''
expect 'dpl m3u txt' --to = ''
expect 'm3u' --to = m
expect 'dpl m3u txt' --from = ''
expect 'GB18030 GBK' --input-encoding GB
expect 'GB18030 GBK' --output-encoding = GB
expect 'UTF-16BE UTF-16LE UTF-8' --input-encoding = UTF
expect 'lf' --eol = l
expect 'list.dpl list.m3u' --to = dpl ''
expect 'notes.json' --report = ''
expect '--output --output-dir --output-encoding' --outp
exit $((failures > 0))
