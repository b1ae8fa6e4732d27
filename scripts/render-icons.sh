#!/usr/bin/env bash
# Renders the window's PNG icons from its SVG, for the sizes desktops ask
# for; run it after changing the SVG and commit what it made. Needs
# rsvg-convert (Debian's librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/../app/icons/hicolor"
for size in 16 32 48 128 256; do
  mkdir -p "${size}x${size}/apps"
  rsvg-convert -w "$size" -h "$size" scalable/apps/playlist-converter.svg \
    -o "${size}x${size}/apps/playlist-converter.png"
done
