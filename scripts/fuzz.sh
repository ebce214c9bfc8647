#!/usr/bin/env bash
# Fuzzes the import entry with libFuzzer for a bounded time: bash scripts/fuzz.sh [seconds] (default 60).
# Builds build/fuzz with clang, AddressSanitizer and UndefinedBehaviorSanitizer; starts from the seed
# corpus, the kept regression inputs and what earlier runs found, with the VXO dictionary.
# A crash, a leak, a broken scene or an input that runs longer than 10 seconds fails the run; the
# input is left in build/fuzz/artifacts/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}

if ! command -v clang++-14 >/dev/null; then
  echo "fuzz: clang++-14 not found, libFuzzer run skipped" >&2
  exit 0
fi

build="$root/build/fuzz"
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g"
CXX=clang++-14 cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKX_TESTS=OFF -DKX_LIBFUZZER=ON -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$build" --target fuzz_import

mkdir -p "$build/corpus" "$build/artifacts"
inputs=("$build/corpus" "$build/fuzz/seeds")
if [[ -d "$root/fuzz/corpus" ]]; then
  inputs+=("$root/fuzz/corpus")
fi

# libFuzzer's progress goes to a log; the end of it is shown when the run fails.
log="$build/fuzz.log"
echo "fuzz: running the import fuzzer for $seconds seconds (log: $log)"
export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
if ! "$build/fuzz/fuzz_import" -dict="$root/fuzz/vxo.dict" -max_total_time="$seconds" -timeout=10 \
  -rss_limit_mb=2048 -artifact_prefix="$build/artifacts/" -print_final_stats=1 "${inputs[@]}" >"$log" 2>&1; then
  tail -n 60 "$log" >&2
  echo "fuzz: FAILED; the input is in $build/artifacts/" >&2
  exit 1
fi
grep -E '^(Done|stat::number_of_executed_units|stat::new_units_added)' "$log"
