#!/usr/bin/env bash
# Runs one fuzzer with libFuzzer for a bounded time: bash scripts/fuzz.sh TARGET [seconds] (default 60,
# a whole number from 1 on). Sets up what it needs (bash scripts/setup.sh build fuzz).
# TARGET is import, obj, scene_descriptor or layer3d. Builds build/fuzz with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer; starts from the target's seed corpus, its kept inputs and what earlier runs
# found, with the target's dictionary.
# A crash, a leak, a broken result or an input that runs longer than 10 seconds fails the run; the
# input is left in build/fuzz/artifacts/TARGET/. A run stopped by Ctrl-C, SIGTERM or SIGHUP stops the
# fuzzer, says so and exits with 128 + the signal's number.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
targets=(import obj scene_descriptor layer3d)

usage() {
  echo "usage: bash scripts/fuzz.sh {$(IFS='|' && echo "${targets[*]}")} [seconds]" >&2
  exit 2
}

# The arguments are checked before anything is set up or built.
if (($# == 0)); then
  usage
fi
if (($# > 2)); then
  echo "fuzz: unexpected argument '$3'" >&2
  usage
fi
target=$1
known=false
for t in "${targets[@]}"; do
  if [[ $target == "$t" ]]; then
    known=true
  fi
done
if [[ $known == false ]]; then
  echo "fuzz: unknown target '$target'" >&2
  usage
fi
# libFuzzer reads 0, and text that is no number, as no time limit at all.
seconds=${2-60}
if [[ ! $seconds =~ ^[0-9]{1,9}$ ]] || ((10#$seconds == 0)); then
  echo "fuzz: seconds must be a whole number from 1 to 999999999, not '$seconds'" >&2
  usage
fi
seconds=$((10#$seconds))

# clang with libFuzzer, CMake and Qt; the fuzz build has no tests, so no GoogleTest.
bash "$root/scripts/setup.sh" build fuzz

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

# Ctrl-C, SIGTERM or SIGHUP stops the fuzzer and ends the run as interrupted, not as failed. The
# fuzzer runs in the background so that the script hears the signal at once; $! names it from the
# moment it starts.
running=false
interrupted() {
  trap - INT TERM HUP
  if [[ $running == true && -n ${!-} ]]; then
    kill -TERM "$!" 2>/dev/null || true
    wait "$!" || true
  fi
  echo "fuzz: interrupted by SIG$1; the $target fuzzer was stopped" >&2
  exit $((128 + $2))
}
trap 'interrupted INT 2' INT
trap 'interrupted TERM 15' TERM
trap 'interrupted HUP 1' HUP

# libFuzzer's progress goes to a log; the end of it is shown when the run fails.
log="$build/fuzz-$target.log"
echo "fuzz: running the $target fuzzer for $seconds seconds (log: $log)"
export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
running=true
"$build/fuzz/fuzz_$target" -dict="$root/fuzz/$target.dict" -max_total_time="$seconds" -timeout=10 \
  -rss_limit_mb=2048 -artifact_prefix="$artifacts/" -print_final_stats=1 "${inputs[@]}" >"$log" 2>&1 &
status=0
wait "$!" || status=$?
running=false
trap - INT TERM HUP
if ((status != 0)); then
  tail -n 60 "$log" >&2
  echo "fuzz: FAILED; the input is in $artifacts/" >&2
  exit 1
fi
grep -E '^(Done|stat::number_of_executed_units|stat::new_units_added)' "$log"
