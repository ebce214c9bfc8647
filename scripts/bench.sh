#!/usr/bin/env bash
# Sets up, builds the release tree and runs the speed and memory benchmark: writes the inputs (into
# build/release/bench/inputs, once, and again any that is missing), then times the floor program,
# kxhost and the module's part alone on each:
#   bash scripts/bench.sh [--help] [--runs N] [--timeout SECONDS] [--] [INPUT...]
# A wrong argument is refused before anything is set up or built, by the runner's rules; the arguments
# then go to the runner after its own, behind "--", which takes there only these (a "--" ends the
# options) and checks them again, in this script's name, before the inputs are written.
# Standard output holds the table alone; the set-up's and the build's lines go to standard error.
# A stop signal before the runner starts stops the build or the input writer, says so and exits with
# 128 + the signal's number (docs/scripts.md); the runner then takes the script's place and hears them
# itself.
[ -n "${BASH_VERSION-}" ] || { echo "$0: a bash script: run it with bash $0" >&2; exit 2; }
set -euo pipefail
# The tree's root, from the script's own path, even when it was reached through a link. This comes
# before the stop signals are caught: see scripts/lib/steps.sh.
root=$(cd "$(dirname "$(readlink -f -- "${BASH_SOURCE[0]}")")/.." && pwd)
script_name=bench
source "$root/scripts/lib/steps.sh"
source "$root/scripts/lib/arguments.sh"
source "$root/scripts/lib/bench_arguments.sh"
# --help or -h, before any "--": the usage and the inputs of bench/inputs.txt, each with what it loads;
# nothing is set up, built or written.
if asks_for_help "$@"; then
  echo "$bench_usage"
  echo
  echo "Times the floor, kxhost and the module part on each input (every one when none is named; an"
  echo "INPUT may be a pattern such as 'fan-*'), --runs times each (3 by default), stopping a run after"
  echo "--timeout seconds (120 by default). The inputs, written into build/release/bench/inputs:"
  while read -r name limit status times peak what; do
    [[ -z $name || $name == \#* ]] && continue
    [[ $limit != 0 ]] && what+=" (under a $limit MiB address-space limit)"
    [[ $status != 0 ]] && what+=" (exit $status expected)"
    printf '  %-28s %s\n' "$name" "$what"
  done < "$root/bench/inputs.txt"
  exit 0
fi
# A wrong option, value or input is refused before anything is set up or built.
check_bench_arguments "$@"
step --finish - bash "$root/scripts/setup.sh" build >&2

build="$root/build/release"
# The lock is held until the inputs are written, which another bench.sh would write too.
lock_build "$build"
step "the build" cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKX_TESTS=OFF >&2
step "the build" cmake --build "$build" --target kxhost vxo make_bench_inputs read_floor module_part bench_run >&2

inputs="$build/bench/inputs"
writer="$build/bench/make_bench_inputs"
runner="$build/bench/bench_run"
programs=(--floor "$build/bench/read_floor" --kxhost "$build/host/kxhost" --module-part "$build/bench/module_part"
  --inputs "$inputs")
# The inputs' folder is made first: the runner refuses one that is not there.
step - mkdir -p -- "$inputs"
step - "$runner" --check "${programs[@]}" -- "$@" >&2

# Every input when the writer has changed since they were written, else those that are missing.
if [[ ! -f "$inputs/complete" || "$writer" -nt "$inputs/complete" ]]; then
  step - rm -f -- "$inputs/complete"
  step "the input writer" "$writer" "$inputs" >&2
  step - touch -- "$inputs/complete"
else
  step "the input writer" "$writer" --missing "$inputs" >&2
fi
unlock_build

exec "$runner" "${programs[@]}" -- "$@"
