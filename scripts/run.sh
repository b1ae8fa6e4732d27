#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/parallel.sh

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLC_BUILD_UI=ON -DPLC_BUILD_TESTS=ON
cmake --build build --target Playlist-converter
exec build/app/Playlist-converter "$@"
