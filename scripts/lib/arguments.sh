# Sourced by the scripts before they look at their other arguments.

# asks_for_help ARGUMENT...: whether an argument before any "--" is --help or -h.
asks_for_help() {
  local arg
  for arg in "$@"; do
    [[ $arg == -- ]] && return 1
    [[ $arg == --help || $arg == -h ]] && return 0
  done
  return 1
}

# answer_help TEXT ARGUMENT...: when they ask for help, prints TEXT, the script's usage and what it
# does, on standard output and exits with 0; nothing is set up, built or touched then.
answer_help() {
  local text=$1
  shift
  if asks_for_help "$@"; then
    printf '%s\n' "$text"
    exit 0
  fi
}

# take_no_argument NAME USAGE ARGUMENT...: a script that takes no argument refuses the first it is
# given, with its usage, and exits with 2 before anything is set up or built.
take_no_argument() {
  if (($# > 2)); then
    echo "$1: unexpected argument '$3'" >&2
    echo "$2" >&2
    exit 2
  fi
}
