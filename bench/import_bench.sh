#!/usr/bin/env bash
# Times source import: 20 generated 1920 x 1080 H.264 clips (5 s each, with sound) imported
# through the main window's AddFiles on the headless display (decoding check, thumbnail,
# library and view), in a temporary program folder and home. Prints seconds per clip with the
# machine's core count.
#
# Usage: bench/import_bench.sh [clips]   (20 by default)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BRANTWELL_BUILD_DIR:-$root/build}"
bin="$build/bin"
bench="$build/bench-bin/import_bench"
count="${1:-20}"
[[ -x "$bench" && -x "$bin/brantwell" ]] || { echo "build first: cmake --build build --target import_bench brantwell" >&2; exit 1; }

# The clips are kept between runs: making them is not what is timed.
clips="${TMPDIR:-/tmp}/brantwell-import-bench"
mkdir -p "$clips"
one="$clips/clip-1080p.mp4"
if [[ ! -f "$one" ]]; then
  ffmpeg -nostdin -y -loglevel error -f lavfi -i "testsrc2=size=1920x1080:rate=25:duration=5" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=5" -c:v libx264 -preset veryfast \
    -pix_fmt yuv420p -c:a aac -shortest "$one.part.mp4"
  mv "$one.part.mp4" "$one"
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/program" "$work/home/Documents" "$work/run" "$work/clips"
chmod 700 "$work/run"
for entry in "$bin"/*; do
  case "$(basename "$entry")" in brantwell.ini | Log | Thumbnail) continue ;; esac
  ln -s "$entry" "$work/program/"
done
cp "$root/resources/brantwell.ini" "$work/program/brantwell.ini"
# Twenty files of their own (the library never holds one path twice).
list="$work/clips.txt"
: >"$list"
for ((i = 1; i <= count; i++)); do
  cp "$one" "$work/clips/clip $i.mp4"
  echo "$work/clips/clip $i.mp4" >>"$list"
done

output="$(cd "$work/program" && env -u XDG_CACHE_HOME -u XDG_DOCUMENTS_DIR BRANTWELL_DISPLAY=headless \
  BRANTWELL_PROGRAM_DIR="$work/program" HOME="$work/home" XDG_RUNTIME_DIR="$work/run" \
  XDG_CONFIG_HOME="$work/home/.config" BRANTWELL_IMPORT_CLIPS="$list" \
  "$bench" --benchmark_format=json 2>/dev/null)"
python3 - "$output" <<'PY'
import json, sys
run = json.loads(sys.argv[1])["benchmarks"][0]
if run.get("error_occurred"):
    sys.exit("import failed: " + run.get("error_message", ""))
print(f"{int(run['clips'])} clips of 1920 x 1080 H.264: {run['s_per_clip']:.3f} s per clip "
      f"({run['real_time']:.2f} s in all) on {int(run['cores'])} cores")
PY
