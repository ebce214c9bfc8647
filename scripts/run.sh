#!/usr/bin/env bash
# Sets up, builds the release tree and runs the main job.
# Until the host stand-in exists, the main job is vxodump: it loads a VXO file (a sample it writes itself
# when no path is given) with the chunk loader and prints what the reader received.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"

build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKX_TESTS=OFF
cmake --build "$build"

"$build/tools/vxodump" "$@"
