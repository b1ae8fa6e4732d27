#!/usr/bin/env bash
# Runs a command (the window's test, or the program for a screenshot) with a
# Wine prefix set up for the window: programs open in Wine's own desktop,
# which needs no window manager and draws the frames, and the system font
# links to a CJK font so the Chinese captions show. Needs a display
# (xvfb-run). WINEPREFIX names the prefix; it is made when missing.
set -euo pipefail
wine=/usr/lib/wine
export WINEDEBUG=-all
: "${WINEPREFIX:?WINEPREFIX must name a Wine prefix for the window}"
export WINEPREFIX

if [[ ! -f $WINEPREFIX/.window-setup ]]; then
  mkdir -p "$WINEPREFIX"
  "$wine/wine64" wineboot --init
  reg() { "$wine/wine64" reg add "$@" /f >/dev/null; }
  reg 'HKCU\Software\Wine\Explorer' /v Desktop /d Default
  reg 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768
  reg 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' /v Tahoma \
    /t REG_MULTI_SZ /d 'wqy-microhei.ttc,WenQuanYi Micro Hei'
  # The frame's buttons are drawn in Wine's own symbol font (fonts-wine).
  if [[ -f /usr/share/wine/fonts/marlett.ttf ]]; then
    cp /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
  fi
  # The desktop that the setup started is not Wine's own: it goes first.
  "$wine/wineserver" -k || true
  "$wine/wineserver" -w
  touch "$WINEPREFIX/.window-setup"
fi
"$wine/wineserver" -p
trap '"$wine/wineserver" -k || true' EXIT
# The desktop is started here, away from the command's output: a desktop
# that a test started would keep the test's output open after it ends.
# It takes a second or two to come up, longer on a busy machine.
"$wine/wine64" explorer /desktop=Default,1024x768 </dev/null >/dev/null 2>&1 &
sleep 5
"$@"
