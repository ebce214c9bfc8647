# Sourced by the scripts before they look at their other arguments: answer_help TEXT ARGUMENT...
# prints TEXT, the script's usage and what it does, on standard output and exits with 0 when an
# argument before any "--" is --help or -h; nothing is set up, built or touched then.
answer_help() {
  local text=$1 arg
  shift
  for arg in "$@"; do
    [[ $arg == -- ]] && return 0
    if [[ $arg == --help || $arg == -h ]]; then
      printf '%s\n' "$text"
      exit 0
    fi
  done
}
