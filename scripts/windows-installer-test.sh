#!/usr/bin/env bash
# Installs the Windows installer silently under Wine, in a Wine prefix and a
# virtual X server of the test's own, both removed at its end, and checks
# what a user gets: the programs, the read-me and the licence in their own
# programs folder without elevation, the Start-menu entry, the uninstaller's
# entry, the file associations only when asked for, the installed window
# opening a file it is given, and an uninstall that leaves nothing behind.
#   scripts/windows-installer-test.sh INSTALLER.exe
set -euo pipefail
installer=$(realpath "$1")
wine=/usr/lib/wine

scratch=$(mktemp -d)
export WINEPREFIX=$scratch/prefix WINEDEBUG=-all TMPDIR=$scratch/tmp
mkdir -p "$TMPDIR"
xvfb=
cleanup() {
  "$wine/wineserver" -k 2> /dev/null || true
  [[ -z $xvfb ]] || kill "$xvfb" 2> /dev/null || true
  wait 2> /dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
exec {displayfd}<> <(:)
Xvfb -displayfd "$displayfd" -screen 0 1024x768x24 -nolisten tcp > /dev/null 2>&1 &
xvfb=$!
read -r -t 20 -u "$displayfd" number
export DISPLAY=:$number
# Each step waits for Wine's server to end (wineserver -w), so that what an
# installer started, such as the uninstaller's copy of itself, is over.
"$wine/wine64" wineboot --init
"$wine/wineserver" -w

fail() { echo "installer: $*" >&2; exit 1; }
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\playlist-converter'
has_key() { "$wine/wine64" reg query "$1" > /dev/null 2>&1; }
# Windows whose title is $1 that Wine has shown on the X server.
windows_named() { xwininfo -root -tree | grep -c "\"$1\"" || true; }

# Twice: without associations, as /S alone installs, then with /ASSOCIATE.
for run in plain associate; do
  flags=(/S)
  [[ $run == associate ]] && flags+=(/ASSOCIATE)
  "$wine/wine64" "$installer" "${flags[@]}"
  "$wine/wineserver" -w
  home=$(ls -d "$WINEPREFIX"/drive_c/users/*/AppData | grep -v '/Public/' | head -1)
  folder=$home/Local/Programs/Playlist\ converter
  for file in Playlist-converter.exe playlist-convert.exe README.txt LICENSE.txt Uninstall.exe; do
    [[ -f $folder/$file ]] || fail "$run: no $file in the user's programs folder"
  done
  [[ -f "$home/Roaming/Microsoft/Windows/Start Menu/Programs/Playlist converter.lnk" ]] ||
    fail "$run: no Start-menu entry"
  has_key "$key" || fail "$run: no uninstaller entry"
  if [[ $run == plain ]]; then
    ! has_key 'HKCU\Software\Classes\.dpl' || fail "plain: .dpl associated unasked"
  else
    for extension in .m3u .m3u8 .dpl; do
      "$wine/wine64" reg query "HKCU\\Software\\Classes\\$extension" /ve 2> /dev/null |
        grep -q 'playlist-converter.list' || fail "associate: $extension not associated"
    done
  fi
done
echo "installer: installed per user without elevation, associations only with /ASSOCIATE"

# The installed window opens the file it is given: one that is missing is
# refused in the open command's error box, titled by the program's name.
windows_path=$("$wine/wine64" winepath -w "$folder/Playlist-converter.exe" 2> /dev/null)
"$wine/wine64" "$windows_path" 'C:\missing list.m3u' > /dev/null 2>&1 &
box=0
for _ in $(seq 150); do
  box=$(windows_named Playlist-converter)
  ((box > 0)) && break
  sleep 0.2
done
((box > 0)) || fail "the installed window shows no box for the missing file it was given"
((box == 1 && $(windows_named 直播源转换工具) == 1)) || fail "not one window and one box"
"$wine/wineserver" -k
"$wine/wineserver" -w
echo "installer: the installed window starts and opens the file it is given"

"$wine/wine64" "$folder/Uninstall.exe" /S
"$wine/wineserver" -w
[[ ! -e $folder ]] || fail "the uninstaller left $(ls "$folder")"
[[ ! -e "$home/Roaming/Microsoft/Windows/Start Menu/Programs/Playlist converter.lnk" ]] ||
  fail "the uninstaller left the Start-menu entry"
! has_key "$key" || fail "the uninstaller left its entry"
for extension in .m3u .m3u8 .dpl; do
  ! has_key "HKCU\\Software\\Classes\\$extension" || fail "the uninstaller left $extension"
done
echo "installer: the uninstaller removes it all"
