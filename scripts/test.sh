#!/usr/bin/env bash
# Sets up, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs the tests,
# then builds them as the run command ships the module (Release) and runs them again.
[ -n "${BASH_VERSION-}" ] || { echo "$0: a bash script: run it with bash $0" >&2; exit 2; }
set -euo pipefail
# The tree's root, from the script's own path, even when it was reached through a link. This comes
# before the stop signals are caught: see scripts/lib/steps.sh.
root=$(cd "$(dirname "$(readlink -f -- "${BASH_SOURCE[0]}")")/.." && pwd)
script_name=test
source "$root/scripts/lib/steps.sh"
source "$root/scripts/lib/arguments.sh"
usage="usage: bash scripts/test.sh (takes no argument)"
answer_help "$usage
Sets up every part, checks the style, builds and runs every test with the sanitizers (build/asan)
and as shipped (build/release-tests), runs each fuzzer for 30 seconds, the Windows tests under wine
and the 32-bit Windows compile check. See docs/scripts.md." "$@"
take_no_argument test "$usage" "$@"
step --finish - bash "$root/scripts/setup.sh"

# Sources in the house style, before anything is built.
step --nested "the style check" bash "$root/scripts/format.sh" --check

# Runs the tests of a build folder. Their temporary files go to its folder tmp, emptied first, so that
# what a stopped run leaves stays inside the build folder. The folder is the script's from the build
# to the end of the tests.
run_tests() {
  step - rm -rf -- "$1/tmp"
  step - mkdir -- "$1/tmp"
  TMPDIR="$1/tmp" step "the test run" ctest --test-dir "$1" --output-on-failure -j "$processors"
  unlock_build
}
# As many tests at once as there are processors.
step_value processors - nproc

build="$root/build/asan"
lock_build "$build"
step "the build" cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKX_SANITIZE=ON
step "the build" cmake --build "$build"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run_tests "$build"

# The same tests on the build that the run command ships: optimised, without the sanitizers.
release="$root/build/release-tests"
lock_build "$release"
step "the build" cmake -S "$root" -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=Release
step "the build" cmake --build "$release"
run_tests "$release"

# A bounded libFuzzer run of each fuzzer (clang build in build/fuzz).
for target in import obj scene_descriptor layer3d; do
  step --nested "the $target fuzz run" bash "$root/scripts/fuzz.sh" "$target" 30
done

# The Qt-free libraries, the module and their tests built for 64-bit Windows and run under wine.
step --nested "the Windows test run" bash "$root/scripts/wintest.sh"

# The 32-bit Windows compile check of the Qt-free code.
step --nested "the 32-bit check" bash "$root/scripts/check32.sh"
