#!/usr/bin/env bash
# Builds the Debian packages with Debian's build flags (hardening included)
# and checks them with lintian.
# Usage: scripts/package.sh [build dir] [more cmake options, e.g. -DPLC_BUILD_UI=OFF]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/parallel.sh
dir=${1:-build-pkg}
shift || true

bash scripts/install-deps.sh --packaging

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
flag() { dpkg-buildflags --get "$1"; }
# CMake reads no CPPFLAGS; the preprocessor's flags (_FORTIFY_SOURCE) go with
# the compiler's. Release keeps the optimisation the README's figures were
# measured with.
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLC_BUILD_TESTS=OFF \
  -DCMAKE_CXX_FLAGS="$(flag CPPFLAGS) $(flag CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(flag LDFLAGS)" "$@"
cmake --build "$dir"
rm -f "$dir"/*.deb
(cd "$dir" && cpack -G DEB)
# lintian leaves its scratch files in the temporary folder: it gets one of its own.
lintian_tmp=$(mktemp -d)
# -I shows the informational tags too; each one overridden says why
# (--show-overrides would count those as failures).
TMPDIR=$lintian_tmp lintian -I --pedantic --fail-on error,warning,info,pedantic \
  "$dir"/*.deb
rm -rf "$lintian_tmp"
# What lintian does not look into: the window's desktop entry and AppStream
# metadata. The metadata's home page and screenshot are not fetched, as they
# are placeholders until the project has a domain of its own.
if [[ -d $dir/app ]]; then
  hints=$(desktop-file-validate "$dir"/app/*.desktop)
  [[ -z $hints ]] || { echo "$hints"; exit 1; }
  appstreamcli validate --no-net --pedantic "$dir"/app/*.metainfo.xml
  appstream-util validate --nonet "$dir"/app/*.metainfo.xml
  bash scripts/check-window-class.sh "$dir"
fi
