#!/usr/bin/env bash
# Files whose compressed parts inflate to gigabytes, each imported through the main window by
# build/bin/job-demo (no job): a 2 MB PNG photo of eight text chunks of 256 MB of zeros each, a
# 1 MB PNG whose colour profile inflates to 1 GB, a 2 MB PNG whose picture stream runs on for
# 2 GB past its pixels, a 1.9 MB MP4 whose compressed movie header says 1.9 GB, a Matroska
# file of 200 tracks whose compressed codec data inflates to 8 MB each, and a WAV file behind
# an ID3 tag whose compressed frame inflates to 1 GB. And files that declare more than they
# hold, or that FFmpeg would read with a reader of another kind whatever their names say: a
# 94-byte HLS playlist named .mp4 whose two variants name the file itself (and one of 200
# variants), a 2 MB gzip file named .mp4 (FFmpeg's game-music reader inflates any gzip file
# whole), a 258-byte SVG named .mp4 that draws for minutes, a 612-byte MP4 declaring 80 million samples, a 1 MB Flash file
# whose one bitmap declares 16384 x 16000 pixels, a compressed Flash file whose body inflates
# to 1 GB of empty tags, a progressive JPEG of 40,000 scans, and a Matroska track of PNG
# pictures whose first carries 2 GB of compressed text. Each is imported or refused with its
# reason; prints which, with the CPU time and the peak memory of the whole run (start-up
# included; target: 4 CPU-s and 600 MB each). Each run is ended after 300 CPU-s.
#
# Usage: bench/inflating_files.sh [--cap BYTES]   (--cap: the address space each run may take,
# as prlimit --as; a run without it may take all the memory of a machine without the bounds)
set -euo pipefail

cap=()
if [[ "${1:-}" == "--cap" && -n "${2:-}" ]]; then
  cap=(--as="$2")
fi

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

python3 - "$work" <<'PY'
import os, struct, sys, zlib
work = sys.argv[1]
MB = 1 << 20

def deflate_zeros(total, level=9):
    packer, block = zlib.compressobj(level), bytes(MB)
    out = []
    for _ in range(total // MB):
        out.append(packer.compress(block))
    out.append(packer.compress(bytes(total % MB)))
    out.append(packer.flush())
    return b"".join(out)

def write(name, data):
    open(os.path.join(work, name), "wb").write(data)

# HLS playlists named .mp4 whose variants name the file itself: two of them (5.5 GB under a
# 6 GB cap), and two hundred (all the memory of a machine without one).
write("playlist.mp4", b"#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nplaylist.mp4\n#EXT-X-STREAM-INF:BANDWIDTH=2\nplaylist.mp4\n")
write("playlist200.mp4", b"#EXTM3U\n" + b"".join(b"#EXT-X-STREAM-INF:BANDWIDTH=%d\nplaylist200.mp4\n" % i for i in range(1, 201)))

# A 2 MB gzip file named .mp4: FFmpeg's game-music reader inflates it whole.
z = zlib.compressobj(9, zlib.DEFLATED, 31)
parts = [z.compress(bytes(MB)) for _ in range(2000)]
parts.append(z.flush())
write("gzip.mp4", b"".join(parts))

# A 612-byte MP4 declaring 80 million samples.
def box(kind, payload):
    return struct.pack(">I4s", 8 + len(payload), kind) + payload
def full(kind, version, flags, payload):
    return box(kind, struct.pack(">I", version << 24 | flags) + payload)
matrix = struct.pack(">9I", 0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000)
count = 80_000_000
mvhd = full(b"mvhd", 0, 0, struct.pack(">IIII", 0, 0, 25, count) + struct.pack(">IH", 0x10000, 0x100) + bytes(10) + matrix + bytes(24) + struct.pack(">I", 2))
tkhd = full(b"tkhd", 0, 3, struct.pack(">IIIII", 0, 0, 1, 0, count) + bytes(8) + struct.pack(">hhhH", 0, 0, 0, 0) + matrix + struct.pack(">II", 64 << 16, 48 << 16))
mdhd = full(b"mdhd", 0, 0, struct.pack(">IIIIHH", 0, 0, 25, count, 0x55C4, 0))
hdlr = full(b"hdlr", 0, 0, struct.pack(">I4s", 0, b"vide") + bytes(12) + b"video\0")
vmhd = full(b"vmhd", 0, 1, bytes(8))
dinf = box(b"dinf", full(b"dref", 0, 0, struct.pack(">I", 1) + full(b"url ", 0, 1, b"")))
entry = box(b"jpeg", bytes(6) + struct.pack(">H", 1) + bytes(16) + struct.pack(">HHIII", 64, 48, 0x480000, 0x480000, 0) + struct.pack(">H", 1) + bytes(32) + struct.pack(">Hh", 24, -1))
stsd = full(b"stsd", 0, 0, struct.pack(">I", 1) + entry)
stts = full(b"stts", 0, 0, struct.pack(">III", 1, count, 1))
stsc = full(b"stsc", 0, 0, struct.pack(">IIII", 1, 1, count, 1))
stsz = full(b"stsz", 0, 0, struct.pack(">II", 1, count))
def movie(offset):
    stco = full(b"stco", 0, 0, struct.pack(">II", 1, offset))
    stbl = box(b"stbl", stsd + stts + stsc + stsz + stco)
    minf = box(b"minf", vmhd + dinf + stbl)
    mdia = box(b"mdia", mdhd + hdlr + minf)
    trak = box(b"trak", tkhd + mdia)
    return box(b"moov", mvhd + trak)
ftyp = box(b"ftyp", b"isom" + struct.pack(">I", 512) + b"isomiso2mp41")
offset = len(ftyp) + len(movie(0)) + 8
write("samples.mp4", ftyp + movie(offset) + box(b"mdat", bytes(16)))

# A 1 MB Flash file with one lossless bitmap declared as 16384 x 16000.
def swf_rect():
    bits = format(16, "05b") + format(0, "016b") + format(1280, "016b") + format(0, "016b") + format(960, "016b")
    bits += "0" * (-len(bits) % 8)
    return bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))
def swf_tag(code, payload):
    return struct.pack("<HI", code << 6 | 0x3F, len(payload)) + payload
bitmap = swf_tag(36, struct.pack("<HBHH", 1, 5, 16384, 16000) + deflate_zeros(1000 * MB))
body = swf_rect() + struct.pack("<HH", 0x1800, 1) + bitmap + swf_tag(1, b"") + swf_tag(0, b"")
write("bitmap.swf", b"FWS\x0a" + struct.pack("<I", 8 + len(body)) + body)

# A compressed Flash file of 1 MB whose body inflates to 1 GB of empty tags.
inner = swf_rect() + struct.pack("<HH", 0x1800, 1) + bytes(1000 * MB)
packed = zlib.compress(inner, 9)
write("compressed.swf", b"CWS\x0a" + struct.pack("<I", 8 + len(inner)) + packed)

# A 258-byte SVG named .mp4 that draws for minutes.
svg = (b'<?xml version="1.0"?>\n'
       b'<svg xmlns="http://www.w3.org/2000/svg" width="4000" height="4000"><filter id="b">'
       b'<feTurbulence baseFrequency="0.01" numOctaves="9"/><feGaussianBlur stdDeviation="900"/></filter>'
       b'<rect width="4000" height="4000" filter="url(#b)"/></svg>\n')
write("drawing.mp4", svg)

# A progressive JPEG of 40,000 scans.
def seg(marker, payload):
    return bytes([0xFF, marker]) + struct.pack(">H", 2 + len(payload)) + payload
def bits_to_bytes(bits):
    bits += "1" * (-len(bits) % 8)
    out = bytearray(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))
    return bytes(out).replace(b"\xff", b"\xff\x00")
def progressive(width, height, scans):
    blocks = ((width + 7) // 8) * ((height + 7) // 8)
    dqt = seg(0xDB, b"\x00" + bytes([1] * 64))
    sof = seg(0xC2, struct.pack(">BHHB", 8, height, width, 1) + b"\x01\x11\x00")
    # DC table 0: one code "0" for category 0; AC table 0: one code "0" for EOB14 (0xE0).
    dht = seg(0xC4, b"\x00" + bytes([1] + [0] * 15) + b"\x00" + b"\x10" + bytes([1] + [0] * 15) + b"\xE0")
    dc = seg(0xDA, b"\x01\x01\x00\x00\x00\x00") + bits_to_bytes("0" * blocks)
    assert blocks % 16384 == 0
    runs = [16384] * (blocks // 16384)
    bits = ""
    for run in runs:
        r = run.bit_length() - 1
        assert r == 14, "image size must make runs of 16384..32767 blocks"
        bits += "0" + format(run - (1 << r), "014b")
    ac = seg(0xDA, b"\x01\x01\x00\x01\x3F\x00") + bits_to_bytes(bits)
    return b"\xFF\xD8" + dqt + sof + dht + dc + ac * scans + b"\xFF\xD9"
write("scans.jpg", progressive(2048, 2048, 40000))

# A Matroska file whose PNG-coded track's first picture carries 2 GB of compressed text.
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
def element(ident, payload):
    return ident.to_bytes((ident.bit_length() + 7) // 8, "big") + b"\x01" + len(payload).to_bytes(7, "big") + payload
def number(ident, value):
    return element(ident, value.to_bytes(8, "big"))
rows = b"".join(b"\0" + bytes(640 * 3) for y in range(480))
text = deflate_zeros(256 * MB)
picture = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 640, 480, 8, 2, 0, 0, 0)) +
           b"".join(chunk(b"zTXt", b"Comment%d\0\0" % i + text) for i in range(8)) +
           chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
ebml = element(0x1A45DFA3, number(0x4286, 1) + number(0x42F7, 1) + number(0x42F2, 4) + number(0x42F3, 8) +
               element(0x4282, b"matroska") + number(0x4287, 4) + number(0x4285, 2))
info = element(0x1549A966, number(0x2AD7B1, 1000000) + element(0x4489, struct.pack(">d", 2000.0)) + element(0x4D80, b"bench") + element(0x5741, b"bench"))
header = struct.pack("<IiiHH4sIiiII", 40, 640, 480, 1, 24, b"MPNG", 640 * 480 * 3, 0, 0, 0, 0)
video = element(0xE0, number(0xB0, 640) + number(0xBA, 480))
track = element(0xAE, number(0xD7, 1) + number(0x73C5, 1) + number(0x83, 1) + element(0x86, b"V_MS/VFW/FOURCC") +
                element(0x63A2, header) + video)
plain = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 640, 480, 8, 2, 0, 0, 0)) +
         chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
clusters = b"".join(element(0x1F43B675, number(0xE7, t * 40) + element(0xA3, b"\x81\x00\x00\x80" + (picture if t == 0 else plain))) for t in range(50))
write("picture-track.mkv", ebml + element(0x18538067, info + element(0x1654AE6B, track) + clusters))
PY

printf '%-18s %9s  %8s  %8s  %s\n' file size CPU-s peak-MB outcome
for name in texts.png profile.png stream.png header.mp4 codec.mkv tag.wav playlist.mp4 playlist200.mp4 gzip.mp4 drawing.mp4 \
  samples.mp4 bitmap.swf compressed.swf scans.jpg picture-track.mkv; do
  file="$work/$name"
  set +e
  output="$(/usr/bin/time -v prlimit --cpu=300 "${cap[@]}" "$tool" --title "$file" --temp "$work/temp" 2>&1)"
  set -e
  cpu=$(awk -F': ' '/User time/ { user = $2 } /System time/ { kernel = $2 } END { printf "%.2f", user + kernel }' <<<"$output")
  peak=$(awk -F': ' '/Maximum resident set size/ { printf "%.0f", $2 / 1024 }' <<<"$output")
  refused="$(grep -m1 '^error: ' <<<"$output" | sed 's/^error: //' || true)"
  outcome="imported"
  [[ -n "$refused" ]] && outcome="refused: $refused"
  ended="$(grep -m1 -o 'Command terminated by signal [0-9]*' <<<"$output" || true)"
  [[ -n "$ended" ]] && outcome="ended: ${ended#Command terminated by }"
  printf '%-18s %7.1f MB  %8s  %8s  %s\n' "$name" "$(echo "$(stat -c %s "$file") / 1048576" | bc -l)" "$cpu" "$peak" "$outcome"
done
printf 'cores: %s, load: %s\n' "$(nproc)" "$(cut -d' ' -f1-3 /proc/loadavg)"
