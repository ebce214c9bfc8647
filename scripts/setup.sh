#!/usr/bin/env bash
# Installs what the build needs on a fresh Debian machine (run as root):
#   bash scripts/setup.sh [PART...]
# where PART is what the command at hand builds or runs; without one, every part is set up.
#   build     the module, kxhost, the installer, the tools and the benchmark
#   tests     the test suites and the style check
#   fuzz      libFuzzer runs of the fuzzers
#   windows   the 64-bit Windows build run under wine, and the 32-bit Windows compile check
# Add a package to its part when a new part of the build needs one.
# A stop signal, a terminal's Ctrl-C among them, lets the package manager finish what it does (one
# stopped half-way can leave the system's packages broken), then stops the set-up.
[ -n "${BASH_VERSION-}" ] || { echo "$0: a bash script: run it with bash $0" >&2; exit 2; }
set -euo pipefail
# The tree's root, from the script's own path, even when it was reached through a link. This comes
# before the stop signals are caught: see scripts/lib/steps.sh.
root=$(cd "$(dirname "$(readlink -f -- "${BASH_SOURCE[0]}")")/.." && pwd)
script_name=setup
source "$root/scripts/lib/steps.sh"

declare -A PARTS=(
  # Native build, QtCore for the readers and the installer, and for the module's resource script
  # windres with the MinGW preprocessor and windows.h (the C cross compiler is the smallest package
  # that holds them; it brings windres and the headers).
  [build]="g++ cmake ninja-build qt6-base-dev gcc-mingw-w64-i686-win32"
  [tests]="libgtest-dev clang-format-14"
  [fuzz]="clang-14 libclang-rt-14-dev"
  # The cross compilers and GoogleTest's sources, which the Windows build compiles with them; the
  # tests run under wine, dialogs on an X server in memory.
  [windows]="g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 googletest wine64 xvfb xauth"
)

usage() {
  echo "usage: bash scripts/setup.sh [build|tests|fuzz|windows]..." >&2
  exit 2
}

source "$root/scripts/lib/arguments.sh"
answer_help "usage: bash scripts/setup.sh [build|tests|fuzz|windows]...
Installs, as root with apt-get, the Debian packages that the parts named need and the system lacks;
without a part, those of every part. Not as root, names the missing packages and fails.
  build    the module, kxhost, the installer, the tools and the benchmark
  tests    the test suites and the style check
  fuzz     libFuzzer runs of the fuzzers
  windows  the 64-bit Windows build run under wine, and the 32-bit Windows compile check" "$@"

parts=("$@")
if ((${#parts[@]} == 0)); then
  parts=(build tests fuzz windows)
fi
packages=()
for part in "${parts[@]}"; do
  if [[ -z $part || -z ${PARTS[$part]+set} ]]; then
    echo "setup: unknown part '$part'" >&2
    usage
  fi
  read -r -a listed <<<"${PARTS[$part]}"
  packages+=("${listed[@]}")
done

# The packages installed, one a line, as the package database has them: "NAME install ok installed".
# It names no line for a package it does not know, and then fails.
step_value listing - dpkg-query -W -f='${Package} ${Status}\n' -- "${packages[@]}" 2>/dev/null || true
declare -A installed=()
while read -r name status; do
  if [[ $status == "install ok installed" ]]; then
    installed[$name]=1
  fi
done <<<"$listing"
missing=()
for p in "${packages[@]}"; do
  if [[ -z ${installed[$p]-} ]]; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  step_value user - id -u
  if [[ $user != 0 ]]; then
    echo "setup: missing packages: ${missing[*]} (run as root to install them)" >&2
    exit 1
  fi
  # Its own lines go to standard error: a command that sets up before it prints keeps its output clean.
  step --finish - apt-get update -qq >&2
  DEBIAN_FRONTEND=noninteractive step --finish - apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi
