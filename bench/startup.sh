#!/usr/bin/env bash
# Times the start-up: from exec of build/bin/brantwell on the headless display to its main
# window's first frame (the program marks it in the debugger output), in a temporary program
# folder, home and runtime folder so every run is a first start. Prints for each run the time,
# the fresh pages the process touched (minor page faults) and its CPU time to the first frame,
# then the medians; the targets are 400 ms and fewer than 6,000 fresh pages.
#
# With --phases it also prints, for the run with the median page count, the fresh pages and
# CPU time of each step of the start-up (the program marks them too).
#
# Usage: bench/startup.sh [--phases] [runs]   (5 by default)
set -euo pipefail

phases=""
if [[ "${1:-}" == "--phases" ]]; then
  phases=1
  shift
fi
runs="${1:-5}"
source "$(dirname "${BASH_SOURCE[0]}")/program-start.sh"

# The number after "$2 " in the marked line $1 ("... (minor faults N, CPU M ms)").
marked() { sed -n "s/.*$2 \([0-9]*\).*/\1/p" <<<"$1"; }

times=()
faults=()
cpus=()
for ((run = 1; run <= runs; run++)); do
  dir="$work/$run"
  log="$dir/stderr"
  prepare_program "$dir"
  start=$(date +%s%N)
  start_program "$dir" headless "$log"
  end=""
  for ((i = 0; i < 3000; i++)); do
    if grep -q "main window first frame" "$log" 2>/dev/null; then end=$(date +%s%N); break; fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.002
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=""
  [[ -n "$end" ]] || { echo "run $run: no first frame" >&2; tail -5 "$log" >&2; exit 1; }
  ms=$(((end - start) / 1000000))
  line="$(grep -m1 "main window first frame" "$log")"
  pages="$(marked "$line" "minor faults")"
  cpu="$(marked "$line" "CPU")"
  echo "run $run: $ms ms, ${pages:-?} fresh pages, ${cpu:-?} ms CPU"
  times+=("$ms")
  faults+=("${pages:-0}")
  cpus+=("${cpu:-0}")
  grep "^Brantwell: \(step\|main window first frame\)" "$log" >"$work/phases-$run" || true
  echo "${pages:-0} $run" >>"$work/by-pages"
done
median() { printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"; }
echo "median of $runs: $(median "${times[@]}") ms (target 400 ms), $(median "${faults[@]}") fresh pages" \
  "(target under 6000), $(median "${cpus[@]}") ms CPU"

if [[ -n "$phases" ]]; then
  middle="$(sort -n "$work/by-pages" | sed -n "$(((runs + 1) / 2))p" | cut -d' ' -f2)"
  echo "steps of run $middle (fresh pages and CPU ms each step took, then the totals):"
  awk '{
    what = $0; sub(/^Brantwell: /, "", what); sub(/ \(minor faults.*/, "", what)
    match($0, /minor faults [0-9]+/); f = substr($0, RSTART + 13, RLENGTH - 13)
    match($0, /CPU [0-9]+/); c = substr($0, RSTART + 4, RLENGTH - 4)
    printf "  %7d pages %5d ms  %-32s (%d, %d ms)\n", f - pf, c - pc, what, f, c
    pf = f; pc = c
  }' "$work/phases-$middle"
fi
