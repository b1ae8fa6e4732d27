#!/usr/bin/env bash
# Measures what each Debian package brings onto a minimal Debian: how many
# packages (itself included) and how many MB (10^6 bytes, the packages'
# Installed-Size) it adds to a system of the required packages alone, as a
# minimal installation or a container image has, without recommends. Nothing
# is installed: apt-get simulates both installations from an empty package
# database against the machine's package lists, and the second's extra
# packages are counted.
# Usage: scripts/dependency-sizes.sh [DIR with the .deb files, default build-pkg]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-pkg}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
: > "$scratch/status"
# Packages apt-get would install, one "name version" a line.
simulate() {
  apt-get -s -qq -o Dir::State::status="$scratch/status" -o APT::Install-Recommends=false \
    install "$@" | awk '$1 == "Inst" {v = $3; gsub(/[()]/, "", v); print $2, v}' | sort
}

mapfile -t required < <(apt-cache dumpavail |
  awk -v RS= '/\nPriority: required/ {split($0, l, "\n"); sub("Package: ", "", l[1]); print l[1]}' |
  sort -u)
simulate "${required[@]}" > "$scratch/base"

for deb in "$dir"/*.deb; do
  package=$(dpkg-deb -f "$deb" Package)
  simulate "${required[@]}" "./$deb" > "$scratch/with"
  comm -13 "$scratch/base" "$scratch/with" > "$scratch/added"
  kib=0
  while read -r name version; do
    if [[ $name == "$package" ]]; then
      size=$(dpkg-deb -f "$deb" Installed-Size)
    else
      size=$(apt-cache show "$name=$version" | awk '/^Installed-Size:/ {print $2; exit}')
    fi
    kib=$((kib + size))
  done < "$scratch/added"
  count=$(wc -l < "$scratch/added")
  awk -v p="$package" -v n="$count" -v k="$kib" \
    'BEGIN {printf "%s: %d packages, %.0f MB\n", p, n, k * 1024 / 1e6}'
done
