#!/usr/bin/env bash
# Cross-builds the Windows programs with Debian's mingw-w64, runs their tests
# under Wine, checks that playlist-convert.exe gives the Linux program's bytes
# and leaves nothing half-written when interrupted, and makes the ZIP and the
# installer, which it installs, starts and uninstalls under Wine.
# Installs what is missing.
#   scripts/windows-test.sh [BUILD_FOLDER]   (default build-win)
# The Linux program compared with is the one in build/ (scripts/test.sh makes
# it), or one built for the purpose in BUILD_FOLDER/linux.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/parallel.sh
build=${1:-build-win}

bash scripts/install-deps.sh --windows

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
cmake --build "$build"

linux_program=${PLC_LINUX_PROGRAM:-build/cli/playlist-convert}
if [[ ! -x $linux_program ]]; then
  bash scripts/install-deps.sh
  cmake -S . -B "$build/linux" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DPLC_BUILD_UI=OFF -DPLC_BUILD_TESTS=OFF
  cmake --build "$build/linux" --target playlist-convert
  linux_program=$build/linux/cli/playlist-convert
fi

# A Wine prefix of the run's own, quiet, made before the tests are listed,
# and one Wine server kept for all of them: each start is then quick.
# Wine keeps its servers' folders in TMPDIR: the run's own, removed at its end.
export WINEPREFIX="${WINEPREFIX:-$PWD/$build/wine}" WINEDEBUG=-all TMPDIR="$PWD/$build/tmp"
wine=/usr/lib/wine
mkdir -p "$WINEPREFIX" "$TMPDIR"
"$wine/wineserver" -p
trap '"$wine/wineserver" -k || true; rm -rf "$TMPDIR"' EXIT
"$wine/wine64" wineboot --init
ctest --test-dir "$build" --output-on-failure -E '^win32_(window|find)_test$'

# The window's tests need a display: Wine's own desktop in a virtual X
# server, with a prefix of its own.
WINEPREFIX=$PWD/$build/wine-window xvfb-run -a bash tests/ui/win32/wine-window.sh \
  ctest --test-dir "$build" --output-on-failure -R '^win32_(window|find)_test$'

bash scripts/windows-compare.sh "$build/cli/playlist-convert.exe" "$linux_program"
bash scripts/windows-interrupt.sh "$build/cli/playlist-convert.exe"

(cd "$build" && cpack)
bash scripts/windows-installer-test.sh "$build"/playlist-converter-*-windows-x86_64.exe
