# Sourced by bench.sh: check_bench_arguments ARGUMENT... refuses a wrong option, value or input name
# before anything is set up or built, as the runner (bench/bench_run.cpp) refuses them, with the same
# lines; the runner checks them again once built. The inputs are those of bench/inputs.txt.

bench_usage="usage: bash scripts/bench.sh [--help] [--runs N] [--timeout SECONDS] [--] [INPUT...]"

bench_refuse() {
  printf 'bench: %s\n%s\n' "$1" "$bench_usage" >&2
  exit 2
}

# The number of single-byte insertions, deletions and changes that turn $1 into $2, into
# bench_distance: no command substitution, which the stop signals' traps rule out (steps.sh).
bench_edit_distance() {
  local a=$1 b=$2 i j above diagonal best change
  local -a row
  for ((j = 0; j <= ${#b}; ++j)); do
    row[j]=$j
  done
  for ((i = 1; i <= ${#a}; ++i)); do
    diagonal=${row[0]}
    row[0]=$i
    for ((j = 1; j <= ${#b}; ++j)); do
      above=${row[j]}
      best=$((above + 1))
      ((row[j - 1] + 1 < best)) && best=$((row[j - 1] + 1))
      change=1
      [[ ${a:i-1:1} == "${b:j-1:1}" ]] && change=0
      ((diagonal + change < best)) && best=$((diagonal + change))
      row[j]=$best
      diagonal=$above
    done
  done
  bench_distance=${row[${#b}]}
}

# The refusal of a pattern that names no input: the inputs it could have meant, else all of them.
bench_no_input_matches() {
  local pattern=$1 file stem text line i
  local -a close=()
  for file in "${bench_inputs[@]}"; do
    stem=${file%.*}
    if [[ -n $pattern && $file == *"$pattern"* ]]; then
      close+=("$file")
      continue
    fi
    bench_edit_distance "$pattern" "$file"
    if ((bench_distance <= 3)); then
      close+=("$file")
      continue
    fi
    bench_edit_distance "$pattern" "$stem"
    if ((bench_distance <= 2)); then
      close+=("$file")
    fi
  done
  text="no input matches '$pattern'; "
  if ((${#close[@]})); then
    text+="did you mean ${close[0]}"
    for ((i = 1; i < ${#close[@]}; ++i)); do
      if ((i + 1 == ${#close[@]})); then text+=" or "; else text+=", "; fi
      text+=${close[i]}
    done
    bench_refuse "$text?"
  fi
  # Every name, a few on each line.
  text+="the inputs are:"
  line=
  for file in "${bench_inputs[@]}"; do
    if [[ -n $line ]] && ((${#line} + 1 + ${#file} > 100)); then
      text+=$'\n'$line
      line=
    fi
    if [[ -z $line ]]; then line+="  $file"; else line+=" $file"; fi
  done
  bench_refuse "$text"$'\n'"$line"
}

check_bench_arguments() {
  # Bytes, and ranges in patterns, as the runner sees them.
  local LC_ALL=C
  local -a bench_inputs=() patterns=()
  local name rest arg value ended=false pattern file matched
  while read -r name rest; do
    [[ -z $name || $name == \#* ]] || bench_inputs+=("$name")
  done <"$root/bench/inputs.txt"
  while (($#)); do
    arg=$1
    shift
    if $ended || [[ -z $arg || $arg != -* ]]; then
      patterns+=("$arg")
      continue
    fi
    if [[ $arg == -- ]]; then
      ended=true
      continue
    fi
    [[ $arg == --runs || $arg == --timeout ]] || bench_refuse "unknown option '$arg'"
    (($#)) || bench_refuse "$arg needs a value"
    value=$1
    shift
    if [[ $arg == --runs ]] && [[ ! $value =~ ^[0-9]{1,9}$ || $value =~ ^0+$ ]]; then
      bench_refuse "--runs takes a whole number from 1 to 999999999, not '$value'"
    fi
    if [[ $arg == --timeout ]] && ! bench_timeout_in_range "$value"; then
      bench_refuse "--timeout takes a number of seconds above 0 and up to 86400, not '$value'"
    fi
  done
  for pattern in "${patterns[@]}"; do
    matched=false
    for file in "${bench_inputs[@]}"; do
      # A case pattern, as fnmatch reads it: [[ ]] would take extended patterns too.
      # shellcheck disable=SC2254 # the argument is a pattern
      case $file in
        $pattern) matched=true && break ;;
      esac
    done
    $matched || bench_no_input_matches "$pattern"
  done
}

# Whether $1 is a time limit written with digits and a decimal point, above 0 and up to a day.
bench_timeout_in_range() {
  [[ $1 =~ [0-9] && $1 =~ ^([0-9]*)\.?([0-9]*)$ ]] || return 1
  local whole=${BASH_REMATCH[1]} fraction=${BASH_REMATCH[2]}
  whole=${whole#"${whole%%[!0]*}"}
  fraction=${fraction%"${fraction##*[!0]}"}
  ((${#whole} <= 5)) || return 1
  ((10#${whole:-0} < 86400 || (10#${whole:-0} == 86400 && ${#fraction} == 0))) || return 1
  [[ -n $whole || -n $fraction ]]
}
