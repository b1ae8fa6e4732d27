#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a bounded time.
# Usage: scripts/fuzz.sh [seconds per target]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/parallel.sh
seconds=${1:-60}

CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPLC_BUILD_UI=OFF -DPLC_BUILD_TESTS=OFF -DPLC_BUILD_FUZZ=ON -DPLC_SANITIZE=ON
cmake --build build-fuzz

for target in build-fuzz/fuzz/*_fuzz; do
  name=$(basename "$target" _fuzz)
  work=$(mktemp -d)
  # Also when a target finds a crash and the run stops there.
  trap 'rm -rf "$work"' EXIT
  if [[ -d fuzz/corpus/$name ]]; then
    cp fuzz/corpus/"$name"/* "$work"/
  fi
  echo "== $name: ${seconds}s"
  "$target" -max_total_time="$seconds" -max_len=8192 -print_final_stats=1 "$work"
  rm -rf "$work"
done
