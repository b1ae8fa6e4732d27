#!/usr/bin/env bash
# Cross-builds for Windows with Debian's mingw-w64 and runs the tests under
# Wine, installing what is missing. So far the engine builds for Windows.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh --windows

cmake -S . -B build-win -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
cmake --build build-win -j "$(nproc)"

# A Wine prefix of the run's own, quiet, made before the tests are listed,
# and one Wine server kept for all of them: each start is then quick.
export WINEPREFIX="${WINEPREFIX:-$PWD/build-win/wine}" WINEDEBUG=-all
wine=/usr/lib/wine
mkdir -p "$WINEPREFIX"
"$wine/wineserver" -p
trap '"$wine/wineserver" -k || true' EXIT
"$wine/wine64" wineboot --init
ctest --test-dir build-win --output-on-failure -j "$(nproc)"
