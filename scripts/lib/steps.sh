# Sourced by the scripts that set up, build and run: how they run the programs they start and share
# a build folder. The script sets `script_name`, the start of its messages ("fuzz"), first.

# The program running, the leader of a process group of its own, and what it is for the line that
# says it was stopped; both empty between programs.
step_pid=
step_what=

# Runs a program and waits for it: step WHAT PROGRAM [ARGUMENT...]. It runs in the background, in a
# process group of its own, so that the script hears INT, TERM and HUP at once and then ends the
# whole group (ninja under cmake, say). Returns the program's exit status.
step() {
  step_what=$1
  shift
  set -m
  "$@" &
  step_pid=$!
  set +m
  local status=0
  wait "$step_pid" || status=$?
  step_pid=
  step_what=
  return "$status"
}

# INT, TERM and HUP stop the program running, and the script says so and exits with 128 + the
# signal's number. The signals are ignored from then on, so that a second one cannot end the script
# before the program is gone. The line goes to the script's standard error as it was here, whatever
# the step's output went to.
exec {script_errors}>&2
interrupted() {
  trap '' INT TERM HUP
  local stopped=
  if [[ -n $step_pid ]]; then
    kill -TERM -- "-$step_pid" 2>/dev/null || true
    wait "$step_pid" || true
    if [[ -n $step_what ]]; then
      stopped="; $step_what was stopped"
    fi
  fi
  echo "$script_name: interrupted by SIG$1$stopped" >&"$script_errors"
  exit $((128 + $2))
}
trap 'interrupted INT 2' INT
trap 'interrupted TERM 15' TERM
trap 'interrupted HUP 1' HUP

# One script at a time configures and builds a build folder: lock_build FOLDER takes the lock file
# in it, after the script that holds it lets go, and says so when it has to wait; unlock_build lets
# go. What the script runs afterwards (a fuzzer, kxhost) needs no lock, so two can run side by side.
build_lock=
lock_build() {
  mkdir -p -- "$1"
  exec {build_lock}>"$1/.script-lock"
  if ! flock -n "$build_lock"; then
    echo "$script_name: waiting for another script's configure and build of $1" >&2
    step "" flock "$build_lock"
  fi
}
unlock_build() {
  flock -u "$build_lock"
  exec {build_lock}>&-
}
