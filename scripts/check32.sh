#!/usr/bin/env bash
# The 32-bit Windows compile check of the Qt-free code (scene/, plugin/, platform/) and of the
# module's resource script, with the MinGW-w64 cross compiler. Compiles only; links nothing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

build="$root/build/check32"
cmake -S "$root/cmake/check32" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw32.cmake" -DCMAKE_BUILD_TYPE=Debug
cmake --build "$build"
echo "check32: 32-bit Windows compile check passed"
