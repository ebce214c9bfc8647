# Sourced by the scripts that set up, build and run: how they start and end the programs they run
# and share a build folder. The script sets `script_name`, the start of its messages ("fuzz"), and
# `root`, the tree's root, first.

# The signals that stop a script, with their numbers: those that a person or another program sends to
# end one. Each ends the step running, with all it started, and the script then says so and exits
# with 128 + the signal's number. A signal that the script was started with ignored (as nohup does)
# stays ignored.
declare -A stop_signals=([INT]=2 [TERM]=15 [HUP]=1 [QUIT]=3 [ALRM]=14 [USR1]=10 [USR2]=12 [PIPE]=13)

# A script started with any of them blocked would not hear them, and neither would what it starts:
# it starts again at once, with them unblocked. Signal N is bit N - 1 of /proc's mask of blocked
# signals.
stop_mask=0
for number in "${stop_signals[@]}"; do
  ((stop_mask |= 1 << (number - 1)))
done
while read -r field mask; do
  if [[ $field == SigBlk: ]] && ((16#$mask & stop_mask)); then
    exec perl "$root/scripts/lib/step.pl" --unblock -- bash "$0" "$@"
  fi
done </proc/$$/status

# The step running: the descriptor of the pipe that holds it (see step), and what it is for the line
# that says it was stopped; both empty between steps.
step_control=
step_what=

# Runs a program and waits for it: step WHAT PROGRAM [ARGUMENT...]. step.pl runs it, in this script's
# process group, so that it may use the terminal as the script does. The script holds the one write
# end of a pipe that step.pl watches: closing it, which exiting does too, ends the step, with all it
# started. So the script never signals a process itself: an id it knew may by then be another's.
# Returns the program's exit status.
step() {
  step_what=$1
  shift
  # The program reads what the script reads (nothing, when the script was started with no input);
  # the pipe is step.pl's descriptor 3.
  local input
  if ! { exec {input}<&0; } 2>/dev/null; then
    exec {input}</dev/null
  fi
  exec {step_control}> >(exec perl "$root/scripts/lib/step.pl" --control 3 -- "$@" 3<&0 <&"$input" {input}<&-)
  exec {input}<&-
  local status=0
  wait "$!" || status=$?
  exec {step_control}>&-
  step_control=
  step_what=
  return "$status"
}

# A stop signal ends the step running, and the script says so and exits with 128 + the signal's
# number: interrupted NAME NUMBER. The signals are ignored from then on, so that a second one cannot
# end the script before the step is gone. The line goes to the script's standard error as it was
# here, whatever the step's output went to.
exec {script_errors}>&2
interrupted() {
  trap '' "${!stop_signals[@]}"
  local stopped=
  if [[ -n $step_control ]]; then
    exec {step_control}>&-
    wait "$!" || true
    if [[ -n $step_what ]]; then
      stopped="; $step_what was stopped"
    fi
  fi
  echo "$script_name: interrupted by SIG$1$stopped" >&"$script_errors" || true
  exit $((128 + $2))
}
for signal in "${!stop_signals[@]}"; do
  trap "interrupted $signal ${stop_signals[$signal]}" "$signal"
done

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
