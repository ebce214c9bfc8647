#!/usr/bin/env bash
# Formats the C++ sources with the house style (.clang-format): bash scripts/format.sh
# With --check, changes nothing and fails with the list of files that need formatting.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
format=clang-format-14

mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [[ ${1:-} != --check ]]; then
  "$format" -i "${files[@]}"
  exit 0
fi

unformatted=()
for f in "${files[@]}"; do
  "$format" --dry-run --Werror "$f" >/dev/null 2>&1 || unformatted+=("$f")
done
if ((${#unformatted[@]})); then
  echo "format: these files are not in the house style (run: bash scripts/format.sh):" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  exit 1
fi
echo "format: all ${#files[@]} sources in the house style"
