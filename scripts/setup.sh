#!/usr/bin/env bash
# Installs what the build needs on a fresh Debian machine (run as root).
# Add a package to PACKAGES when a new part of the build needs one.
set -euo pipefail

PACKAGES=(
  g++ cmake ninja-build        # native build
  qt6-base-dev                 # QtCore for the readers and the installer
  libgtest-dev                 # test suites
  binutils-mingw-w64-i686      # windres: the module's resource script
  g++-mingw-w64-i686           # 32-bit Windows compile check
  clang-format-14              # the house style, checked by the test command
  clang-14 libclang-rt-14-dev  # libFuzzer runs of the fuzzers
  g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64  # 64-bit Windows build of the Qt-free code
  wine64 xvfb xauth            # its tests run under wine, dialogs on an X server in memory
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  if [[ $(id -u) -ne 0 ]]; then
    echo "setup: missing packages: ${missing[*]} (run as root to install them)" >&2
    exit 1
  fi
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
