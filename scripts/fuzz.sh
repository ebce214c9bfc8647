#!/usr/bin/env bash
# Runs one fuzzer with libFuzzer for a bounded time: bash scripts/fuzz.sh TARGET [seconds] (default 60).
# TARGET is import, obj, scene_descriptor or layer3d. Builds build/fuzz with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer; starts from the target's seed corpus, its kept inputs and what earlier runs
# found, with the target's dictionary.
# A crash, a leak, a broken result or an input that runs longer than 10 seconds fails the run; the
# input is left in build/fuzz/artifacts/TARGET/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
targets=(import obj scene_descriptor layer3d)
target=${1:-}
seconds=${2:-60}
if [[ ! " ${targets[*]} " == *" $target "* ]]; then
  echo "usage: bash scripts/fuzz.sh {${targets[*]// /|}} [seconds]" >&2
  exit 2
fi

if ! command -v clang++-14 >/dev/null; then
  echo "fuzz: clang++-14 not found, libFuzzer run skipped" >&2
  exit 0
fi

build="$root/build/fuzz"
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g"
CXX=clang++-14 cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKX_TESTS=OFF -DKX_LIBFUZZER=ON -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$build" --target "fuzz_$target"

corpus="$build/corpus/$target"
artifacts="$build/artifacts/$target"
mkdir -p "$corpus" "$artifacts"
inputs=("$corpus" "$build/fuzz/seeds/$target")
if [[ -d "$root/fuzz/corpus/$target" ]]; then
  inputs+=("$root/fuzz/corpus/$target")
fi

# libFuzzer's progress goes to a log; the end of it is shown when the run fails.
log="$build/fuzz-$target.log"
echo "fuzz: running the $target fuzzer for $seconds seconds (log: $log)"
export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
if ! "$build/fuzz/fuzz_$target" -dict="$root/fuzz/$target.dict" -max_total_time="$seconds" -timeout=10 \
  -rss_limit_mb=2048 -artifact_prefix="$artifacts/" -print_final_stats=1 "${inputs[@]}" >"$log" 2>&1; then
  tail -n 60 "$log" >&2
  echo "fuzz: FAILED; the input is in $artifacts/" >&2
  exit 1
fi
grep -E '^(Done|stat::number_of_executed_units|stat::new_units_added)' "$log"
