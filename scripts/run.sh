#!/usr/bin/env bash
# Sets up, builds the release tree and runs the main job: the command-line host imports a VXO file
# (the sample in examples/ when no file is named) through the plug-in module and prints what the
# host received. Arguments are passed to kxhost (see README.md). Standard output holds kxhost's
# report alone; the set-up's and the build's lines go to standard error. A stop signal before kxhost
# starts stops the build, says so and exits with 128 + the signal's number (docs/scripts.md); kxhost
# then takes the script's place and hears them itself.
[ -n "${BASH_VERSION-}" ] || { echo "$0: a bash script: run it with bash $0" >&2; exit 2; }
set -euo pipefail
# The tree's root, from the script's own path, even when it was reached through a link. This comes
# before the stop signals are caught: see scripts/lib/steps.sh.
root=$(cd "$(dirname "$(readlink -f -- "${BASH_SOURCE[0]}")")/.." && pwd)
script_name=run
source "$root/scripts/lib/steps.sh"
# Its usage, before anything is set up; kxhost checks its own options once it is built.
source "$root/scripts/lib/arguments.sh"
answer_help "usage: bash scripts/run.sh [KXHOST-OPTION...] [--] [FILE.vxo]
Sets up and builds the module, kxhost and the installer in build/release, then imports FILE.vxo (the
sample examples/sample.vxo when no file is named) through kxhost with these arguments; kxhost checks
them. Its options: docs/kxhost.md, or build/release/host/kxhost --help once built." "$@"
step --finish - bash "$root/scripts/setup.sh" build >&2

build="$root/build/release"
lock_build "$build"
step "the build" cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKX_TESTS=OFF >&2
# The module, the host stand-in that loads it and the installer; the test command builds the rest.
step "the build" cmake --build "$build" --target vxo kxhost installer >&2
unlock_build

# Options alone import the sample. The values of --module and --size are not file names; an option
# left without its value is kxhost's to refuse. After "--" every argument is a file name, as kxhost
# takes it; with none there, the sample lands after the "--".
named=false
value=false
ended=false
for arg in "$@"; do
  if $ended; then
    named=true
  elif $value; then
    value=false
  elif [[ $arg == --module || $arg == --size ]]; then
    value=true
  elif [[ $arg == -- ]]; then
    ended=true
  elif [[ $arg == - || $arg != -* ]]; then
    named=true
  fi
done
if ! $named && ! $value; then
  set -- "$@" "$root/examples/sample.vxo"
fi
exec "$build/host/kxhost" "$@"
