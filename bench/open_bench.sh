#!/usr/bin/env bash
# Times opening projects through the main window on the headless display: projects of 1, 20
# and 99 titles of 1, 2 and 10 clips over four generated 1920 x 1080 H.264 files (10 s each,
# with sound), each size opened in a process of its own (open_bench), in a temporary program
# folder and home. Prints per size the open's time, the process's peak memory while it opened,
# what the open took at its peak over what the process held before (in all and per clip) and
# the time of saving it again; per further clip of a file already used, the time and memory it
# adds (from 2 to 10 clips a title); the cores the process may use and the machine's load.
#
# Usage: bench/open_bench.sh [titles/clips ...]   (all nine sizes by default; run it under
#        `taskset -c 0-3` for four cores)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BRANTWELL_BUILD_DIR:-$root/build}"
bin="$build/bin"
bench="$build/bench-bin/open_bench"
[[ -x "$bench" && -x "$bin/brantwell" ]] || { echo "build first: cmake --build build --target open_bench brantwell" >&2; exit 1; }

# The files are kept between runs: making them is not what is timed.
media="${TMPDIR:-/tmp}/brantwell-open-bench"
mkdir -p "$media"
list="$media/clips.txt"
: >"$list"
for i in 1 2 3 4; do
  file="$media/clip-$i-1080p.mp4"
  if [[ ! -f "$file" ]]; then
    ffmpeg -nostdin -y -loglevel error -f lavfi -i "testsrc2=size=1920x1080:rate=25:duration=10" \
      -f lavfi -i "sine=frequency=$((220 * i)):sample_rate=48000:duration=10" -vf "hue=h=$((i * 60))" \
      -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -shortest "$file.part.mp4"
    mv "$file.part.mp4" "$file"
  fi
  echo "$file" >>"$list"
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/program"
for entry in "$bin"/*; do
  case "$(basename "$entry")" in brantwell.ini | Log | Thumbnail) continue ;; esac
  ln -s "$entry" "$work/program/"
done

results="$work/results.txt"
: >"$results"
sizes=("$@")
((${#sizes[@]})) || sizes=(1/1 1/2 1/10 20/1 20/2 20/10 99/1 99/2 99/10)
for size in "${sizes[@]}"; do
  titles="${size%/*}" clips="${size#*/}"
  # A fresh home per run: the library starts empty each time.
  rm -rf "$work/home" "$work/run"
  mkdir -p "$work/home/Documents" "$work/run"
  chmod 700 "$work/run"
  cp "$root/resources/brantwell.ini" "$work/program/brantwell.ini"
  output="$(cd "$work/program" && env -u XDG_CACHE_HOME -u XDG_DOCUMENTS_DIR BRANTWELL_DISPLAY=headless \
    BRANTWELL_PROGRAM_DIR="$work/program" HOME="$work/home" XDG_RUNTIME_DIR="$work/run" \
    XDG_CONFIG_HOME="$work/home/.config" BRANTWELL_OPEN_CLIPS="$list" \
    "$bench" --benchmark_format=json --benchmark_filter="BM_OpenProject/$titles/$clips/" 2>/dev/null)"
  echo "$output" | python3 -c 'import json,sys; print(json.dumps(json.load(sys.stdin)["benchmarks"][0]))' >>"$results"
done

python3 - "$results" <<'PY'
import json, sys
runs = [json.loads(line) for line in open(sys.argv[1])]
failed = [r for r in runs if r.get("error_occurred")]
for r in failed:
    print(f"{r['name']}: {r.get('error_message', 'failed')}")
runs = [r for r in runs if not r.get("error_occurred")]
print(f"{'titles':>6} {'clips':>6} {'open s':>8} {'ms/clip':>8} {'peak MB':>8} {'open MB':>8} {'KB/clip':>8} {'save s':>8}")
by = {}
for r in runs:
    t, c = int(r["titles"]), int(r["clips"]) // int(r["titles"])
    by[(t, c)] = r
    print(f"{t:>6} {c:>6} {r['real_time']:>8.3f} {r['ms_per_clip']:>8.2f} {r['peak_mb']:>8.1f} "
          f"{r['open_mb']:>8.1f} {r['kb_per_clip']:>8.1f} {r['save_s']:>8.3f}")
print("per further clip of a file already used (2 -> 10 clips a title):")
files = 4
for t in (1, 20, 99):
    if (t, 2) in by and (t, 10) in by and t * 2 < files:
        print(f"  {t:>3} titles: not measured (the larger project also uses files the smaller one does not)")
    elif (t, 2) in by and (t, 10) in by:
        a, b = by[(t, 2)], by[(t, 10)]
        extra = int(b["clips"]) - int(a["clips"])
        ms = (b["real_time"] - a["real_time"]) * 1000 / extra
        kb = (b["open_mb"] - a["open_mb"]) * 1024 / extra
        print(f"  {t:>3} titles: {ms:.2f} ms, {kb:.1f} KB of the open's peak memory")
if runs:
    print(f"cores: {int(runs[0]['cores'])}")
PY
printf 'load: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
