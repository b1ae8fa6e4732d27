#!/usr/bin/env bash
# Installs the Debian packages needed to build, test and run the program,
# with --packaging those that make and check the Debian packages, and with
# --windows only those that cross-build for Windows and run it under Wine.
# Without --windows it also installs the M3U parser the tests judge results
# with (tests/judge) from the npm registry, as its lock file pins it.
# Safe to run again: it only installs what is missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  # engine and text layer
  libicu-dev locales libc-l10n
  # the command line's messages in the user's language: its catalogs are made with these
  gettext
  # the link check's HTTP transfers
  libcurl4-openssl-dev
  # window
  qt6-base-dev qt6-qpa-plugins libqscintilla2-qt6-dev
  fonts-wqy-microhei qt6-translations-l10n
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # the file systems the save tests fill up: copy-on-write ones among them
  btrfs-progs xfsprogs e2fsprogs
  # the command-line converter's JSON report, manual page, side-by-side benchmark
  # and the completion's test
  nlohmann-json3-dev gzip mawk python3 time bash-completion
)
if [[ ${1:-} == --packaging ]]; then
  packages+=(dpkg-dev lintian appstream appstream-util desktop-file-utils xvfb x11-utils)
elif [[ ${1:-} == --windows ]]; then
  # procps: pgrep, to interrupt the program under Wine; a virtual X server
  # and a CJK font for the window's test; nsis for the installer
  packages=(cmake ninja-build g++-mingw-w64-x86-64-posix wine64 googletest nlohmann-json3-dev procps
            xvfb xauth fonts-wqy-microhei fonts-wine nsis)
fi
judge=
if [[ ${1:-} != --windows ]]; then
  judge=$root/tests/judge
  # The tests' M3U judge runs on Node.js. One installed another way, with its
  # own npm, is used as it is: Debian's npm would conflict with it.
  command -v node > /dev/null || packages+=(nodejs)
  command -v npm > /dev/null || packages+=(npm)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} > 0)); then
  sudo=()
  if [[ $(id -u) -ne 0 ]]; then
    # Without root or sudo nothing can be installed here: the user is told the
    # one line to run as root, and nothing is built.
    if ! command -v sudo > /dev/null; then
      echo "Missing Debian packages; run as root, then run this again:" >&2
      echo "apt-get install --no-install-recommends ${missing[*]}" >&2
      exit 1
    fi
    sudo=(sudo)
  fi
  export DEBIAN_FRONTEND=noninteractive
  # Another apt (unattended upgrades, say) may hold the package lock: wait for
  # it rather than give up at once.
  lock=(-o DPkg::Lock::Timeout=900)
  "${sudo[@]}" apt-get "${lock[@]}" update
  "${sudo[@]}" apt-get "${lock[@]}" install -y --no-install-recommends "${missing[@]}"
fi

# The judge's modules go into its node_modules, which git ignores; a copy of
# the lock file there says they are the ones it pins.
if [[ -n $judge ]] && ! cmp -s "$judge/package-lock.json" "$judge/node_modules/.installed-lock.json"; then
  (cd "$judge" && npm ci --no-audit --no-fund --ignore-scripts)
  cp "$judge/package-lock.json" "$judge/node_modules/.installed-lock.json"
fi
