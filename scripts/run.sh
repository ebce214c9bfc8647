#!/usr/bin/env bash
# Sets up, builds the release tree and runs the main job: the command-line host imports a VXO file
# (the sample in examples/ when no path is given) through the plug-in module and prints what the
# host received. Arguments are passed to kxhost (see README.md).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"

build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKX_TESTS=OFF
# The module, the host stand-in that loads it and the installer; the test command builds the rest.
cmake --build "$build" --target vxo kxhost installer

if (($# == 0)); then
  set -- "$root/examples/sample.vxo"
fi
"$build/host/kxhost" "$@"
