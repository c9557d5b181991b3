#!/usr/bin/env bash
# Builds one fuzz target with clang's libFuzzer and sanitizers (outside the main build, in
# fuzz/out/build) and runs it for the given number of seconds on its seed corpus.
#   fuzz/run-fuzz.sh TARGET SECONDS [JOBS]
# TARGET is any target of fuzz/FuzzTargets.cmake (the name of its fuzz/TARGET.cpp).
# The corpus grows in fuzz/out/corpus/TARGET; crashes land in fuzz/out/artifacts/TARGET.
set -euo pipefail
usage="usage: run-fuzz.sh TARGET SECONDS [JOBS]"
target=${1:?$usage}
seconds=${2:?$usage}
jobs=${3:-1}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
out="$here/out"
build="$out/build"

if [ ! -f "$here/$target.cpp" ] || ! grep -q "brantwell_fuzz_target($target " "$here/FuzzTargets.cmake"; then
  echo "unknown target '$target': no fuzz/$target.cpp declared in fuzz/FuzzTargets.cmake" >&2
  echo "$usage" >&2
  exit 2
fi

# Longest input per target: enough for the seeds and the structures they hold, small enough to
# keep runs fast. A target that links much more than it tests also names the sources it tests
# (folders end in "/"): only they carry coverage, so that libFuzzer weighs what an input reaches
# there and each run costs what that code does (the modules beneath have targets of their own).
# Such a target builds in a folder of its own; the sanitizers still cover everything.
coverage=""
# Seconds an input may take: a media file's first look may take the program's bound of 4 s of
# processor time, and the sanitizers make it several times slower.
timeout=10
case "$target" in
  image_fuzz | project_fuzz | menu_xml_fuzz) max_len=16384 ;;
  ini_fuzz | language_fuzz | menu_template_fuzz) max_len=4096 ;;
  skin_fuzz)
    max_len=8192
    coverage="program/skin/ program/imaging/NineGrid.cpp program/imaging/Regions.cpp platform/gdi/Draw.cpp fuzz/skin_fuzz.cpp"
    ;;
  media_fuzz)
    max_len=65536
    timeout=60
    coverage="engines/media/ engines/QM_DecMgr/ fuzz/media_fuzz.cpp"
    ;;
  *) max_len=8192 ;;
esac

flags="-fsanitize=address,undefined -fsanitize=fuzzer-no-link -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
if [ -n "$coverage" ]; then
  build="$out/build-$target"
  mkdir -p "$build"
  allowlist="$build/coverage-allowlist.txt"
  # clang reads a source pattern only together with a function pattern.
  { for path in $coverage; do
      case "$path" in */) echo "src:*/$path*" ;; *) echo "src:*/$path" ;; esac
    done
    echo "fun:*"; } > "$allowlist"
  # The build does not track the list: its digest in the flags recompiles everything when it
  # changes.
  digest=$(sha1sum "$allowlist" | cut -c1-12)
  flags="$flags -fsanitize-coverage-allowlist=$allowlist -DBRANTWELL_FUZZ_COVERAGE=$digest"
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_PROJECT_INCLUDE="$here/FuzzTargets.cmake" >/dev/null
cmake --build "$build" -j4 --target "$target"

corpus="$out/corpus/$target"
artifacts="$out/artifacts/$target"
logs="$out/logs/$target"
mkdir -p "$corpus" "$artifacts" "$logs"
cp -n "$here/seeds/$target"/* "$corpus/" 2>/dev/null || true
cd "$logs"
# Caches of system libraries that live as long as the process are not reported as leaks.
export LSAN_OPTIONS="suppressions=$here/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
options=(-max_total_time="$seconds" -max_len="$max_len" -timeout="$timeout" -artifact_prefix="$artifacts/")
if [ "$jobs" -gt 1 ]; then
  options+=(-jobs="$jobs" -workers="$jobs")
fi
exec "$build/fuzz/$target" "${options[@]}" "$corpus"
