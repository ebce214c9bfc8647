#!/usr/bin/env bash
# Sets up, builds the release tree and runs the main job: the command-line host imports a VXO file
# (the sample in examples/ when no file is named) through the plug-in module and prints what the
# host received. Arguments are passed to kxhost (see README.md). Standard output holds kxhost's
# report alone; the set-up's and the build's lines go to standard error.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh" build >&2

build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKX_TESTS=OFF >&2
# The module, the host stand-in that loads it and the installer; the test command builds the rest.
cmake --build "$build" --target vxo kxhost installer >&2

# Options alone import the sample. The values of --module and --size are not file names; an option
# left without its value is kxhost's to refuse.
named=false
value=false
for arg in "$@"; do
  if $value; then
    value=false
  elif [[ $arg == --module || $arg == --size ]]; then
    value=true
  elif [[ $arg == - || $arg != -* ]]; then
    named=true
  fi
done
if ! $named && ! $value; then
  set -- "$@" "$root/examples/sample.vxo"
fi
exec "$build/host/kxhost" "$@"
