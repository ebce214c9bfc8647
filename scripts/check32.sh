#!/usr/bin/env bash
# The 32-bit Windows compile check of the Qt-free code (scene/, plugin/, platform/) and of the
# module's resource script, with the MinGW-w64 cross compiler. Compiles only; links nothing.
# Sets up what it needs (bash scripts/setup.sh build windows).
[ -n "${BASH_VERSION-}" ] || { echo "$0: a bash script: run it with bash $0" >&2; exit 2; }
set -euo pipefail
# The tree's root, from the script's own path, even when it was reached through a link. This comes
# before the stop signals are caught: see scripts/lib/steps.sh.
root=$(cd "$(dirname "$(readlink -f -- "${BASH_SOURCE[0]}")")/.." && pwd)
script_name=check32
source "$root/scripts/lib/steps.sh"
source "$root/scripts/lib/arguments.sh"
usage="usage: bash scripts/check32.sh (takes no argument)"
answer_help "$usage
Compiles the Qt-free code and the module's resource script for 32-bit Windows in build/check32.
See docs/scripts.md." "$@"
take_no_argument check32 "$usage" "$@"
# CMake, Ninja and the 32-bit cross compiler.
step --finish - bash "$root/scripts/setup.sh" build windows

build="$root/build/check32"
lock_build "$build"
step "the build" cmake -S "$root/cmake/check32" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw32.cmake" -DCMAKE_BUILD_TYPE=Debug
step "the build" cmake --build "$build"
echo "check32: 32-bit Windows compile check passed"
