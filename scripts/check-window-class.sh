#!/usr/bin/env bash
# Checks that docks can match the window with its desktop entry: started under
# a virtual X server by either of its names, the window's WM_CLASS class is
# the entry's StartupWMClass.
# Usage: scripts/check-window-class.sh BUILD_DIR
set -euo pipefail
dir=$1
entry=$(ls "$dir"/app/*.desktop)
want=$(sed -n 's/^StartupWMClass=//p' "$entry")
[[ -n $want ]] || { echo "$entry: no StartupWMClass" >&2; exit 1; }

scratch=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
  wait 2> /dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
mkdir -m 700 "$scratch/run"
export HOME=$scratch XDG_RUNTIME_DIR=$scratch/run QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY

# The server picks a free display and names it once it listens.
exec {displayfd}<> <(:)
Xvfb -displayfd "$displayfd" -screen 0 657x486x24 -nolisten tcp > "$scratch/xvfb.log" 2>&1 &
pids+=($!)
read -r -t 20 -u "$displayfd" number
export DISPLAY=:$number

for program in Playlist-converter playlist-converter; do
  "$dir/app/$program" > "$scratch/$program.log" 2>&1 &
  pids+=($!)
  got=
  for _ in $(seq 100); do
    window=$(xwininfo -root -tree | awk '/"直播源转换工具"/ {print $1; exit}')
    if [[ -n $window ]]; then
      got=$(xprop -id "$window" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p')
      [[ -n $got ]] && break
    fi
    sleep 0.1
  done
  kill "${pids[-1]}"
  wait "${pids[-1]}" 2> /dev/null || true
  unset 'pids[-1]'
  if [[ $got != "$want" ]]; then
    echo "$program: WM_CLASS class '$got', the desktop entry's StartupWMClass '$want'" >&2
    cat "$scratch/$program.log" >&2
    exit 1
  fi
  echo "$program: WM_CLASS class $got = StartupWMClass"
done
