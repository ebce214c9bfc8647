#!/usr/bin/env bash
# Sets up, builds the release tree and runs the speed and memory benchmark: writes the inputs (once,
# into build/release/bench/inputs), then times the floor program, kxhost and the module's part alone
# on each: bash scripts/bench.sh [--runs N] [--timeout SECONDS] [INPUT...]
# The arguments go to the runner after its own, behind "--": it takes there only these, and refuses
# anything else in this script's name before the inputs are written.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh" build

build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKX_TESTS=OFF
cmake --build "$build" --target kxhost vxo make_bench_inputs read_floor module_part bench_run

inputs="$build/bench/inputs"
runner="$build/bench/bench_run"
programs=(--floor "$build/bench/read_floor" --kxhost "$build/host/kxhost" --module-part "$build/bench/module_part"
  --inputs "$inputs")
"$runner" --check "${programs[@]}" -- "$@"

if [[ ! -f "$inputs/complete" || "$build/bench/make_bench_inputs" -nt "$inputs/complete" ]]; then
  mkdir -p "$inputs"
  "$build/bench/make_bench_inputs" "$inputs"
  touch "$inputs/complete"
fi

"$runner" "${programs[@]}" -- "$@"
