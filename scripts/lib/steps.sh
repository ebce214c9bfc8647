# Sourced by every script right after it has found its root, before anything else: how the scripts
# stop, start and end the programs they run, and share a build folder. The script sets `script_name`,
# the start of its messages ("fuzz"), and `root`, the tree's root, first.
#
# Once the traps below are set, a script expands no command or process substitution ($(...), <(...),
# >(...)): bash 5.2 runs a trap that falls due while it expands one inside that expansion's parse,
# where the trap fails and the signal is lost. A value a program works out comes through step_value;
# a program's output that is kept goes to a file.

# The signals that stop a script, with their numbers: those that a person or another program sends to
# end one. Each ends the step running, with all it started, and the script then says so and exits
# with 128 + the signal's number. A signal that the script was started with ignored (as nohup does)
# stays ignored.
declare -A stop_signals=([INT]=2 [TERM]=15 [HUP]=1 [QUIT]=3 [ALRM]=14 [USR1]=10 [USR2]=12 [PIPE]=13)

# The step running: step.pl's process, and what the step is for in the line that says it was stopped;
# both empty between steps. The pipe that holds the step is the coprocess's, step_process.
step_pid=
step_what=

# A stop signal ends the step running, and the script says so and exits with 128 + the signal's
# number: interrupted NAME NUMBER. The signals are ignored from then on, so that a second one cannot
# end the script before the step is gone. The line goes to the script's standard error as it was
# here, whatever the step's output went to.
exec {script_errors}>&2
interrupted() {
  trap '' "${!stop_signals[@]}"
  local stopped=
  if [[ -n $step_what ]]; then
    # step.pl's id; when the signal came before step recorded it, the coprocess's own.
    local pid=${step_pid:-${step_process_PID-}}
    end_step "$1"
    if [[ -n $pid ]]; then
      wait "$pid" || true
    fi
    if [[ $step_what != - ]]; then
      stopped="; $step_what was stopped"
    fi
  fi
  echo "$script_name: interrupted by SIG$1$stopped" >&"$script_errors" || true
  exit $((128 + $2))
}
for signal in "${!stop_signals[@]}"; do
  trap "interrupted $signal ${stop_signals[$signal]}" "$signal"
done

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

# Lets go of the pipe that holds the step, which ends it: end_step [WORD]. WORD, written first, is the
# name of the signal that stopped the script, which the step is then stopped with, or DONE once the
# script has read all a step_value's program wrote. A step that has ended already has no pipe left.
end_step() {
  local control=${step_process[1]-}
  if [[ -n $control ]]; then
    if (($#)); then
      printf '%s\n' "$1" >&"$control" 2>/dev/null || true
    fi
    exec {control}>&-
  fi
}

# Starts step.pl in the coprocess step_process, for step and step_value: start_step OUTPUT OPTION...
# -- PROGRAM [ARGUMENT...], where OUTPUT is the descriptor the program writes to, or "-" for the
# coprocess's pipe. The script holds the one write end of a pipe that step.pl watches: closing it,
# which exiting does too, ends the step, with all it started. So the script never signals a process
# itself: an id it knew may by then be another's.
start_step() {
  local output=$1
  shift
  # The program reads what the script reads (nothing, when the script was started with no input);
  # the pipe is step.pl's descriptor 3.
  local input
  if ! { exec {input}<&0; } 2>/dev/null; then
    exec {input}</dev/null
  fi
  step_pid=
  coproc step_process {
    if [[ $output != - ]]; then
      exec >&"$output"
    fi
    exec perl "$root/scripts/lib/step.pl" --control 3 "$@" 3<&0 <&"$input" {input}<&-
  }
  step_pid=$!
  exec {input}<&-
}

# Runs a program and waits for it: step [--nested|--finish] WHAT PROGRAM [ARGUMENT...]. step.pl runs
# it, in this script's process group, so that it may use the terminal as the script does. --nested
# is for a script of the project's, which ends its own steps when it hears a stop signal; --finish,
# for a program that must not be stopped half-way, the package manager and the set-up that runs it
# (see step.pl). WHAT names the step in the line that says it was stopped; "-" for none. Returns the
# program's exit status.
step() {
  local options=()
  while [[ $1 == --nested || $1 == --finish ]]; do
    options+=("$1")
    shift
  done
  step_what=$1
  shift
  # The program writes where the script's standard output goes, not into the coprocess's pipe.
  local output
  exec {output}>&1
  start_step "$output" "${options[@]}" -- "$@"
  exec {output}>&-
  local status=0
  wait "$step_pid" || status=$?
  end_step
  step_pid=
  step_what=
  return "$status"
}

# Runs a program as a step and sets VARIABLE to what it wrote to its standard output, without its
# last newline: step_value VARIABLE WHAT PROGRAM [ARGUMENT...]. step.pl holds the step until all of
# it is read. Returns the program's exit status.
step_value() {
  local variable=$1
  step_what=$2
  shift 2
  start_step - --hold -- "$@"
  local output=${step_process[0]-} text=
  if [[ -n $output ]]; then
    IFS= read -r -d '' text <&"$output" || true
  fi
  printf -v "$variable" '%s' "${text%$'\n'}"
  end_step DONE
  local status=0
  wait "$step_pid" || status=$?
  step_pid=
  step_what=
  return "$status"
}

# One script at a time configures and builds a build folder: lock_build FOLDER takes the lock file
# in it, after the script that holds it lets go, and says so when it has to wait; unlock_build lets
# go. What the script runs afterwards (a fuzzer, kxhost) needs no lock, so two can run side by side.
build_lock=
lock_build() {
  step - mkdir -p -- "$1"
  exec {build_lock}>"$1/.script-lock"
  if ! step - flock -n "$build_lock"; then
    echo "$script_name: waiting for another script's configure and build of $1" >&2
    step - flock "$build_lock"
  fi
}
unlock_build() {
  step - flock -u "$build_lock"
  exec {build_lock}>&-
}
