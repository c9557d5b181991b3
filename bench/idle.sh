#!/usr/bin/env bash
# Measures the idle program: build/bin/brantwell is started as in bench/startup.sh, left to
# settle after its main window's first frame, and then watched for a while with nothing
# happening. Prints the CPU it used as a share of one core, and how often its threads woke
# (context switches). The target is under 0.3 % of a core over 10 idle seconds.
#
# It runs on the headless display, and once more on the sdl display on an Xvfb of its own
# when Xvfb is installed (the display's own wake-ups count there).
#
# Usage: bench/idle.sh [seconds] [settle]   (10 and 3 by default)
set -euo pipefail

seconds="${1:-10}"
settle="${2:-3}"
source "$(dirname "${BASH_SOURCE[0]}")/program-start.sh"

ticks=$(getconf CLK_TCK)

# CPU milliseconds of the whole process (every thread, ended ones too) from /proc.
process_cpu_ms() {
  local fields
  read -r -a fields <"/proc/$1/stat"
  # Fields 14 and 15 (utime, stime) once the command's name, which may hold blanks, is
  # skipped: count from the end of "(name)".
  local rest="${fields[*]}"
  rest="${rest##*) }"
  read -r -a fields <<<"$rest"
  echo $(((fields[11] + fields[12]) * 1000 / ticks))
}

# Context switches of every thread now alive.
process_switches() {
  local total=0 file v n
  for file in /proc/"$1"/task/*/status; do
    v=$(awk '/^voluntary_ctxt_switches/ {print $2}' "$file" 2>/dev/null || echo 0)
    n=$(awk '/^nonvoluntary_ctxt_switches/ {print $2}' "$file" 2>/dev/null || echo 0)
    total=$((total + ${v:-0} + ${n:-0}))
  done
  echo "$total"
}

# run <label> <display> [environment...]: starts the program, waits for its first frame and
# the settling time, and measures.
run() {
  local label="$1" display="$2"
  shift 2
  local dir="$work/$label"
  local log="$dir/stderr"
  prepare_program "$dir"
  start_program "$dir" "$display" "$log" "$@"
  local shown=""
  for ((i = 0; i < 3000; i++)); do
    if grep -q "main window first frame" "$log" 2>/dev/null; then shown=1; break; fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.01
  done
  [[ -n "$shown" ]] || { echo "$label: no first frame" >&2; tail -5 "$log" >&2; exit 1; }
  sleep "$settle"
  local cpu ms switches
  if command -v perf >/dev/null && perf stat -x, -e task-clock true >/dev/null 2>&1; then
    # perf counts every thread, also those that start or end meanwhile, to the microsecond.
    local stat="$dir/perf"
    perf stat -x, -e task-clock,context-switches -p "$pid" -o "$stat" -- sleep "$seconds" >/dev/null 2>&1
    ms=$(awk -F, '$3 == "task-clock" {print $1}' "$stat")
    switches=$(awk -F, '$3 == "context-switches" {print $1}' "$stat")
  else
    local cpu0 sw0
    cpu0=$(process_cpu_ms "$pid")
    sw0=$(process_switches "$pid")
    sleep "$seconds"
    ms=$(($(process_cpu_ms "$pid") - cpu0))
    switches=$(($(process_switches "$pid") - sw0))
  fi
  kill -0 "$pid" 2>/dev/null || { echo "$label: the program ended while idle" >&2; tail -5 "$log" >&2; exit 1; }
  cpu=$(awk -v ms="$ms" -v s="$seconds" 'BEGIN {printf "%.3f", ms / (s * 10)}')
  awk -v l="$label" -v ms="$ms" -v c="$cpu" -v sw="$switches" -v s="$seconds" \
    'BEGIN {printf "%s: %.1f ms CPU in %d s idle = %s %% of a core, %d wake-ups (%.1f a second) (target under 0.3 %%)\n", l, ms, s, c, sw, sw / s}'
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=""
}

run headless headless

if [[ -x /usr/bin/Xvfb ]]; then
  fd_file="$work/display"
  exec 3>"$fd_file"
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  exec 3>&-
  for ((i = 0; i < 500; i++)); do
    [[ -s "$fd_file" ]] && break
    sleep 0.01
  done
  number="$(head -n1 "$fd_file" 2>/dev/null || true)"
  if [[ -n "$number" ]]; then
    run "sdl on Xvfb" sdl DISPLAY=":$number"
  else
    echo "sdl on Xvfb: Xvfb did not come up; skipped" >&2
  fi
fi
