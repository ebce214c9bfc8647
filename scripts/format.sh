#!/usr/bin/env bash
# Formats the C++ sources with the house style (.clang-format): bash scripts/format.sh
# With --check, changes nothing and fails with the list of files that need formatting.
set -euo pipefail

# The tree's root, from the script's own path, even when it was reached through a link.
root=$(cd "$(dirname "$(readlink -f -- "${BASH_SOURCE[0]}")")/.." && pwd)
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

script_name=format
source "$root/scripts/lib/steps.sh"
cd "$root"
format=clang-format-14

if ! command -v "$format" >/dev/null; then
  echo "format: $format not found (bash scripts/setup.sh installs it)" >&2
  exit 1
fi

# Every source of the tree, however it arrived (a checkout, an unpacked archive): hidden folders,
# the build trees and other checkouts inside this one are left out.
mapfile -t files < <(find . -mindepth 1 \
  \( -name '.*' -o -type d \( -path './build*' -o -exec test -e '{}/.git' ';' \) \) -prune \
  -o -type f \( -name '*.cpp' -o -name '*.h' \) -printf '%P\n' | LC_ALL=C sort)
if ((${#files[@]} == 0)); then
  echo "format: no C++ sources found under $root, nothing to check" >&2
  exit 1
fi

# "--" ends clang-format's options: a file named -x.cpp is a file like any other.
if [[ $check == false ]]; then
  step "the formatting" "$format" -i -- "${files[@]}"
  exit 0
fi

# One file per check, as many at once as there are processors; each that fails is named, ended by a
# NUL (a name may hold any other byte), in files of a folder of the check's own, removed however the
# script ends.
work=$(mktemp -d -t format.XXXXXX)
trap 'rm -rf -- "$work"' EXIT
printf '%s\0' "${files[@]}" >"$work/files"
# The check itself must have run: its own failure is none of the files'.
if ! step "the check" xargs -0 -n 1 -P "$(nproc)" -a "$work/files" \
  bash -c '"$0" --dry-run --Werror -- "$1" >/dev/null 2>&1 || printf "%s\0" "$1"' "$format" >"$work/unformatted"; then
  echo "format: the check could not run" >&2
  exit 1
fi
# Sorted as the files are.
mapfile -d '' -t unformatted < <(LC_ALL=C sort -z -- "$work/unformatted")
if ((${#unformatted[@]})); then
  echo "format: these files are not in the house style (run: bash scripts/format.sh):" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  exit 1
fi
echo "format: all ${#files[@]} sources in the house style"
