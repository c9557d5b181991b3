#!/usr/bin/env bash
# The whole output job against its encoding stage: two generated 20 s 1280x720 H.264 clips
# (a test pattern with noise changing every frame, and a tone) as two titles through the main
# window to an ISO image, by build/bin/job-demo, which prints the seconds of each stage.
# Everything after the encoding (authoring, the image, the job's own start and end) should
# cost little beside it: prints the whole job's time as a ratio of the encoding stage's
# (target: 1.15 or less), the stages, and the cores.
#
# Usage: bench/job_whole.sh [runs]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BRANTWELL_BUILD_DIR:-$root/build}"
tool="$build/bin/job-demo"
runs="${1:-1}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

[[ -x "$tool" ]] || { echo "build first: $tool is missing" >&2; exit 1; }

for name in one two; do
  ffmpeg -nostdin -loglevel error -y \
    -f lavfi -i "testsrc2=size=1280x720:rate=30000/1001:duration=20,noise=alls=20:allf=t" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=20" \
    -c:v libx264 -preset veryfast -b:v 10M -maxrate 12M -bufsize 20M -pix_fmt yuv420p -c:a aac -ac 2 \
    -shortest "$work/$name.mp4"
done

whole_sum=0
encoding_sum=0
for ((i = 1; i <= runs; i++)); do
  rm -f "$work/disc.iso"
  output="$("$tool" --title "$work/one.mp4" --title "$work/two.mp4" --no-menu --transition CrossFade \
    --temp "$work/temp" --target "iso:$work/disc.iso" 2>&1)" || { echo "$output" >&2; exit 1; }
  encoding=$(awk '/^stage encoding / { print $3 }' <<<"$output")
  whole=$(awk '/^job / { print $2 }' <<<"$output")
  printf 'run %d: %s\n' "$i" "$(grep -E '^(stage|job) ' <<<"$output" | tr '\n' ';' | sed 's/;/; /g')"
  whole_sum=$(echo "$whole_sum + $whole" | bc -l)
  encoding_sum=$(echo "$encoding_sum + $encoding" | bc -l)
done
printf 'whole job %.2f s, encoding stage %.2f s, ratio (whole / encoding): %.3f\n' \
  "$(echo "$whole_sum / $runs" | bc -l)" "$(echo "$encoding_sum / $runs" | bc -l)" \
  "$(echo "$whole_sum / $encoding_sum" | bc -l)"
printf 'cores: %s, load: %s\n' "$(nproc)" "$(cut -d' ' -f1-3 /proc/loadavg)"
