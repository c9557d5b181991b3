#!/usr/bin/env bash
# Files whose compressed parts inflate to gigabytes, each imported through the main window by
# build/bin/job-demo (no job): a 2 MB PNG photo of eight text chunks of 256 MB of zeros each, a
# 1 MB PNG whose colour profile inflates to 1 GB, a 2 MB PNG whose picture stream runs on for
# 2 GB past its pixels, a 1.9 MB MP4 whose compressed movie header says 1.9 GB, a Matroska
# file of 200 tracks whose compressed codec data inflates to 8 MB each, and a WAV file behind
# an ID3 tag whose compressed frame inflates to 1 GB. Each is imported or refused with its
# reason; prints which, with the CPU time and the peak memory of the whole run (start-up
# included; target: 4 CPU-s and 600 MB each).
#
# Usage: bench/inflating_files.sh
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BRANTWELL_BUILD_DIR:-$root/build}"
tool="$build/bin/job-demo"
[[ -x "$tool" ]] || { echo "build first: $tool is missing" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

ffmpeg -nostdin -loglevel error -y -f lavfi -i "testsrc2=size=320x240:rate=25:duration=2" \
  -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=2" -c:v libx264 -preset veryfast \
  -pix_fmt yuv420p -c:a aac -shortest "$work/small.mp4"

python3 - "$work" <<'PY'
import struct, sys, zlib
work = sys.argv[1]
MB = 1 << 20

def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

def deflate(raw, zeros=0):
    packer, block = zlib.compressobj(9), bytes(MB)
    out = [packer.compress(raw)]
    for _ in range(zeros // MB):
        out.append(packer.compress(block))
    out.append(packer.compress(bytes(zeros % MB)))
    out.append(packer.flush())
    return b"".join(out)

def rows(width, height):
    return b"".join(b"\0" + bytes((x * 3 + y) & 255 for x in range(width * 3)) for y in range(height))

def png(before=b"", run_on=0):
    header = struct.pack(">IIBBBBB", 640, 480, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + before +
            chunk(b"IDAT", deflate(rows(640, 480), run_on)) + chunk(b"IEND", b""))

texts = deflate(b"hello", 256 * MB)
open(f"{work}/texts.png", "wb").write(png(b"".join(chunk(b"zTXt", b"Comment%d\0\0" % i + texts) for i in range(8))))
open(f"{work}/profile.png", "wb").write(png(chunk(b"iCCP", b"icc\0\0" + deflate(b"profile", 1024 * MB))))
open(f"{work}/stream.png", "wb").write(png(run_on=2048 * MB))

# The MP4's movie header (its last box) compressed, saying it inflates to 1.9 GB.
mp4 = open(f"{work}/small.mp4", "rb").read()
at = moov = 0
while at + 8 <= len(mp4):
    size, kind = struct.unpack(">I4s", mp4[at:at + 8])
    moov = at if kind == b"moov" else moov
    at += size
declared = 1900 * MB
packed = deflate(mp4[moov:], declared - (len(mp4) - moov))
cmov = struct.pack(">I4s4s", 12, b"dcom", b"zlib") + struct.pack(">I4sI", 12 + len(packed), b"cmvd", declared) + packed
box = struct.pack(">I4s", 8 + len(cmov), b"cmov") + cmov
open(f"{work}/header.mp4", "wb").write(mp4[:moov] + struct.pack(">I4s", 8 + len(box), b"moov") + box)

def element(ident, payload):
    return ident.to_bytes((ident.bit_length() + 7) // 8, "big") + b"\x01" + len(payload).to_bytes(7, "big") + payload

def number(ident, value):
    return element(ident, value.to_bytes(8, "big"))

ebml = element(0x1A45DFA3, number(0x4286, 1) + number(0x42F7, 1) + number(0x42F2, 4) + number(0x42F3, 8) +
               element(0x4282, b"matroska") + number(0x4287, 4) + number(0x4285, 2))
info = element(0x1549A966, number(0x2AD7B1, 1000000) + element(0x4D80, b"bench") + element(0x5741, b"bench"))
encoding = element(0x6D80, element(0x6240, number(0x5031, 0) + number(0x5032, 2) + number(0x5033, 0) +
                                   element(0x5034, number(0x4254, 0))))
private = deflate(b"[Script Info]\n", 8 * MB)
tracks = b"".join(element(0xAE, number(0xD7, n) + number(0x73C5, n) + number(0x83, 17) + element(0x86, b"S_TEXT/ASS") +
                          element(0x63A2, private) + encoding) for n in range(1, 201))
cluster = element(0x1F43B675, number(0xE7, 0) + element(0xA3, b"\x81\x00\x00\x80" + b"0,0,Default,,0,0,0,,hello"))
open(f"{work}/codec.mkv", "wb").write(ebml + element(0x18538067, info + element(0x1654AE6B, tracks) + cluster))

def syncsafe(value):
    return bytes([(value >> 21) & 127, (value >> 14) & 127, (value >> 7) & 127, value & 127])

text = deflate(b"\x03comment\0", 1024 * MB)
frame = b"TXXX" + syncsafe(4 + len(text)) + b"\x00\x09" + struct.pack(">I", 1024 * MB + 9) + text
samples = 48000
wav = (b"RIFF" + struct.pack("<I", 36 + samples * 2) + b"WAVEfmt " + struct.pack("<IHHIIHH", 16, 1, 1, 48000, 96000, 2, 16) +
       b"data" + struct.pack("<I", samples * 2) + bytes(samples * 2))
open(f"{work}/tag.wav", "wb").write(b"ID3\x04\x00\x00" + syncsafe(len(frame)) + frame + wav)
PY

printf '%-12s %9s  %8s  %8s  %s\n' file size CPU-s peak-MB outcome
for name in texts.png profile.png stream.png header.mp4 codec.mkv tag.wav; do
  file="$work/$name"
  set +e
  output="$(/usr/bin/time -v "$tool" --title "$file" --temp "$work/temp" 2>&1)"
  set -e
  cpu=$(awk -F': ' '/User time/ { user = $2 } /System time/ { kernel = $2 } END { printf "%.2f", user + kernel }' <<<"$output")
  peak=$(awk -F': ' '/Maximum resident set size/ { printf "%.0f", $2 / 1024 }' <<<"$output")
  refused="$(grep -m1 '^error: ' <<<"$output" | sed 's/^error: //' || true)"
  outcome="imported"
  [[ -n "$refused" ]] && outcome="refused: $refused"
  printf '%-12s %7.1f MB  %8s  %8s  %s\n' "$name" "$(echo "$(stat -c %s "$file") / 1048576" | bc -l)" "$cpu" "$peak" "$outcome"
done
printf 'cores: %s, load: %s\n' "$(nproc)" "$(cut -d' ' -f1-3 /proc/loadavg)"
