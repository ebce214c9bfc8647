#!/usr/bin/env bash
# Builds the Qt-free libraries, the test module and their tests for 64-bit Windows (build/win64) and
# runs the tests under wine, headless: wine's own prefix inside the build folder, its debug output
# off, and an X server in memory for the dialogs. Sets up what it needs (bash scripts/setup.sh build
# windows).
[ -n "${BASH_VERSION-}" ] || { echo "$0: a bash script: run it with bash $0" >&2; exit 2; }
set -euo pipefail
# The tree's root, from the script's own path, even when it was reached through a link. This comes
# before the stop signals are caught: see scripts/lib/steps.sh.
root=$(cd "$(dirname "$(readlink -f -- "${BASH_SOURCE[0]}")")/.." && pwd)
script_name=wintest
source "$root/scripts/lib/steps.sh"
source "$root/scripts/lib/arguments.sh"
usage="usage: bash scripts/wintest.sh (takes no argument)"
answer_help "$usage
Builds the Qt-free code and its tests for 64-bit Windows in build/win64 and runs them under wine.
See docs/scripts.md." "$@"
take_no_argument wintest "$usage" "$@"
# CMake, Ninja, the 64-bit cross compiler, GoogleTest's sources, wine and the X server in memory.
step --finish - bash "$root/scripts/setup.sh" build windows

build="$root/build/win64"
# The folder is the script's to its end: the tests share wine's prefix in it.
lock_build "$build"
# No build type: assertions on, but no debug information, which makes the static programs slow
# to link.
step "the build" cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw64.cmake" -DCMAKE_BUILD_TYPE=
step "the build" cmake --build "$build"

export WINEPREFIX="$build/wineprefix"
export WINEDEBUG=-all
# No Mono or Gecko: nothing here needs .NET or HTML, and their set-up would ask for a download.
export WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

# xvfb-run hands the X server's authority file to the server unquoted, so the file must lie on a path
# without spaces, which the build folder may have: it is a file of the system's temporary folder of
# this script's own, removed however the script ends (xvfb-run makes no folder of its own then).
auth=
trap 'if [[ -n $auth ]]; then step - rm -f -- "$auth"; fi' EXIT
step_value auth - mktemp -t wintest-Xauthority.XXXXXX
# Wine's server keeps its folder in the temporary folder: here one of the build folder's, emptied
# first. The server is ended once the tests have run, and its folder with it.
wine_tmp="$build/wine-tmp"
step - rm -rf -- "$wine_tmp"
step - mkdir -- "$wine_tmp"
step "the test run" xvfb-run -a -f "$auth" bash -c '
  set -u
  export TMPDIR=$4
  "$1" wineboot --init >/dev/null 2>&1
  # No window manager runs on that display: windows wine leaves to one would make every closing
  # dialog wait two seconds for it.
  "$1" reg add "HKCU\\Software\\Wine\\X11 Driver" /v Managed /d N /f >/dev/null 2>&1
  ctest --test-dir "$2" --output-on-failure
  status=$?
  "$3" --kill
  "$3" --wait
  exit $status' wintest "$wine" "$build" "$wineserver" "$wine_tmp"
step - rm -rf -- "$wine_tmp"
echo "wintest: Windows tests passed under wine"
