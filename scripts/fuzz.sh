#!/usr/bin/env bash
# Runs one fuzzer with libFuzzer for a bounded time: bash scripts/fuzz.sh TARGET [seconds] (default 60,
# a whole number from 1 on). Sets up what it needs (bash scripts/setup.sh build fuzz).
# TARGET is import, obj, scene_descriptor or layer3d. Builds build/fuzz with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer; starts from the target's seed corpus, its kept inputs and what earlier runs
# found, with the target's dictionary. Standard output holds the run's result alone; the set-up's and
# the build's lines go to standard error.
# A crash, a leak, a broken result or an input that runs longer than 10 seconds fails the run; the
# input is left in build/fuzz/artifacts/TARGET/. An input that ran longer than 10 seconds while
# fuzzing but not when run again alone only shows a machine too busy: it is kept there too, and the
# fuzzer goes on for the time left. A run stopped by a stop signal (docs/scripts.md) stops the
# fuzzer, says so and exits with 128 + the signal's number.
[ -n "${BASH_VERSION-}" ] || { echo "$0: a bash script: run it with bash $0" >&2; exit 2; }
set -euo pipefail
# The tree's root, from the script's own path, even when it was reached through a link. This comes
# before the stop signals are caught: see scripts/lib/steps.sh.
root=$(cd "$(dirname "$(readlink -f -- "${BASH_SOURCE[0]}")")/.." && pwd)
# A stop signal ends the build or the fuzzer and the run, as interrupted, not as failed.
script_name=fuzz
source "$root/scripts/lib/steps.sh"
targets=(import obj scene_descriptor layer3d)

names=
for t in "${targets[@]}"; do
  names+=${names:+|}$t
done
synopsis="usage: bash scripts/fuzz.sh {$names} [seconds]"
usage() {
  echo "$synopsis" >&2
  exit 2
}

source "$root/scripts/lib/arguments.sh"
answer_help "$synopsis
Builds the TARGET fuzzer with libFuzzer in build/fuzz and runs it for the seconds given, a whole
number from 1 to 999999999 (60 by default). See docs/fuzzing.md." "$@"
# The arguments are checked before anything is set up or built.
if (($# == 0)); then
  echo "fuzz: no target named" >&2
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
step --finish - bash "$root/scripts/setup.sh" build fuzz >&2

build="$root/build/fuzz"
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g"
lock_build "$build"
CXX=clang++-14 step "the build" cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKX_TESTS=OFF -DKX_LIBFUZZER=ON -DCMAKE_CXX_FLAGS="$flags" >/dev/null
step "the build" cmake --build "$build" --target "fuzz_$target" >&2
unlock_build

# Each target has its own corpus, artifacts and log, so that the four can run side by side.
corpus="$build/corpus/$target"
artifacts="$build/artifacts/$target"
step - mkdir -p -- "$corpus" "$artifacts" "$build/tmp"
inputs=("$corpus" "$build/fuzz/seeds/$target")
if [[ -d "$root/fuzz/corpus/$target" ]]; then
  inputs+=("$root/fuzz/corpus/$target")
fi

# The fuzzer's temporary files go to a folder of the run's own in the build folder, which the script
# removes however the run ends: a fuzzer stopped by a signal leaves its own behind.
fuzz_tmp=
trap 'if [[ -n $fuzz_tmp ]]; then step - rm -rf -- "$fuzz_tmp"; fi' EXIT
step_value fuzz_tmp - mktemp -d -- "$build/tmp/$target.XXXXXX"
export TMPDIR=$fuzz_tmp

fuzzer="$build/fuzz/fuzz_$target"
limits=(-timeout=10 -timeout_exitcode=70 -rss_limit_mb=2048 -artifact_prefix="$artifacts/")
failed() {
  log_since 0
  local from=$((${#logged[@]} > 60 ? ${#logged[@]} - 60 : 0))
  printf '%s\n' "${logged[@]:from}" >&2
  echo "fuzz: FAILED; the input is in $artifacts/" >&2
  exit 1
}

# libFuzzer's progress goes to a log; the end of it is shown when the run fails.
log="$build/fuzz-$target.log"
: >"$log"
# The log's lines from the line after `part` on: log_since PART.
log_since() {
  mapfile -t -s "$1" logged <"$log"
}
echo "fuzz: running the $target fuzzer for $seconds seconds (log: $log)" >&2
export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
started=$SECONDS
left=$seconds
while :; do
  # Where this part of the run begins in the log: after the lines it holds.
  log_since 0
  part=${#logged[@]}
  status=0
  step "the $target fuzzer" "$fuzzer" -dict="$root/fuzz/$target.dict" -max_total_time="$left" "${limits[@]}" \
    -print_final_stats=1 "${inputs[@]}" >>"$log" 2>&1 || status=$?
  if ((status == 0)); then
    break
  fi
  # libFuzzer's time limit is wall-clock time, which a busy machine stretches: an input that timed out
  # is a finding only if it is slow when run again alone.
  input=
  log_since "$part"
  for line in "${logged[@]}"; do
    if [[ $line =~ ^artifact_prefix=.*\;\ Test\ unit\ written\ to\ (.*)$ ]]; then
      input=${BASH_REMATCH[1]}
    fi
  done
  if ((status != 70)) || [[ -z $input ]]; then
    failed
  fi
  replay=0
  step "the $target fuzzer" "$fuzzer" "${limits[@]}" "$input" >>"$log" 2>&1 || replay=$?
  if ((replay == 70)); then
    echo "fuzz: $input runs longer than 10 seconds alone too" >&2
  elif ((replay != 0)); then
    echo "fuzz: $input fails when run alone" >&2
  fi
  if ((replay != 0)); then
    failed
  fi
  left=$((seconds - (SECONDS - started)))
  echo "fuzz: $input ran longer than 10 seconds while fuzzing but not alone: the machine was too busy;" \
    "the input is kept, and the fuzzer goes on for the $((left > 0 ? left : 0)) seconds left" >&2
  if ((left <= 0)); then
    break
  fi
done
log_since "$part"
for line in "${logged[@]}"; do
  if [[ $line =~ ^(Done|stat::number_of_executed_units|stat::new_units_added) ]]; then
    printf '%s\n' "$line"
  fi
done
