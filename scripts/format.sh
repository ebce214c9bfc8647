#!/usr/bin/env bash
# Formats the C++ sources with the house style (.clang-format): bash scripts/format.sh
# With --check, changes nothing and fails with the list of files that need formatting.
[ -n "${BASH_VERSION-}" ] || { echo "$0: a bash script: run it with bash $0" >&2; exit 2; }
set -euo pipefail
# The tree's root, from the script's own path, even when it was reached through a link. This comes
# before the stop signals are caught: see scripts/lib/steps.sh.
root=$(cd "$(dirname "$(readlink -f -- "${BASH_SOURCE[0]}")")/.." && pwd)
script_name=format
source "$root/scripts/lib/steps.sh"
source "$root/scripts/lib/arguments.sh"
answer_help "usage: bash scripts/format.sh [--check]
Formats every C++ source of the tree in place with clang-format 14 in the house style (.clang-format);
with --check, changes nothing and lists the files not in the house style, failing when there are any." "$@"
# No argument formats, --check checks; anything else is refused before a file is touched.
check=false
for arg in "$@"; do
  if [[ $arg != --check || $check == true ]]; then
    echo "format: unexpected argument '$arg'; usage: bash scripts/format.sh [--check]" >&2
    exit 2
  fi
  check=true
done

cd "$root"
format=clang-format-14

if ! command -v "$format" >/dev/null; then
  echo "format: $format not found (bash scripts/setup.sh installs it)" >&2
  exit 1
fi

# Every source of the tree, however it arrived (a checkout, an unpacked archive), one a line: hidden
# folders, the build trees and other checkouts inside this one are left out.
step_value listing "the file search" bash -c 'set -o pipefail
  find . -mindepth 1 \( -name ".*" -o -type d \( -path "./build*" -o -exec test -e "{}/.git" ";" \) \) -prune \
    -o -type f \( -name "*.cpp" -o -name "*.h" \) -printf "%P\n" | LC_ALL=C sort'
files=()
if [[ -n $listing ]]; then
  mapfile -t files <<<"$listing"
fi
if ((${#files[@]} == 0)); then
  echo "format: no C++ sources found under $root, nothing to check" >&2
  exit 1
fi

# "--" ends clang-format's options: a file named -x.cpp is a file like any other.
if [[ $check == false ]]; then
  step "the formatting" "$format" -i -- "${files[@]}"
  exit 0
fi

# One file per check, as many at once as there are processors; each not in the house style is
# written out, one a line. A formatter that fails for another reason than the style (one that cannot
# run, or crashes) says so and stops the check: its failure is none of the files'.
step_value processors - nproc
if ! step_value unformatted "the check" xargs -d '\n' -n 1 -P "$processors" bash -c '
  message=$("$0" --dry-run --Werror -- "$1" 2>&1 >/dev/null) && exit 0
  status=$?
  if ((status == 1)) && [[ $message == *"[-Wclang-format-violations]"* ]]; then
    printf "%s\n" "$1"
    exit 0
  fi
  printf "format: %s failed on %s (exit status %d): %s\n" "$0" "$1" "$status" "${message:-no message}" >&2
  exit 255' "$format" <<<"$listing"; then
  echo "format: the check could not run" >&2
  exit 1
fi
if [[ -n $unformatted ]]; then
  # Listed in the files' order.
  declare -A named=()
  while IFS= read -r file; do
    named[$file]=1
  done <<<"$unformatted"
  echo "format: these files are not in the house style (run: bash scripts/format.sh):" >&2
  for file in "${files[@]}"; do
    if [[ -n ${named[$file]-} ]]; then
      printf '  %s\n' "$file" >&2
    fi
  done
  exit 1
fi
echo "format: all ${#files[@]} sources in the house style"
