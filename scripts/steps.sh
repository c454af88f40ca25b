# Sourced by scripts/demo and scripts/test: a line per step, and a step's output in a log that
# is shown when the step fails. Set step_name (the script's name) before using them.

step() { echo "$step_name: $*"; }

# Runs a command with its output added to a log; on failure shows the log's end and stops.
logged() {
  local log=$1
  shift
  if ! "$@" >>"$log" 2>&1; then
    echo "$step_name: failed; the end of $log:" >&2
    tail -n 40 "$log" >&2
    exit 1
  fi
}
