# Sourced by the benchmarks that start build/bin/brantwell as a user starts it (startup.sh,
# idle.sh): the build's program folder, a work folder removed at the end with the program (and
# an X server, when one was started) killed, and a fresh program folder, home and runtime
# folder per run, so that every run is a first start.
#
# Sets: root, build, bin, work; pid and xvfb (empty, or what the caller started).

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BRANTWELL_BUILD_DIR:-$root/build}"
bin="$build/bin"
[[ -x "$bin/brantwell" ]] || { echo "build first: $bin/brantwell is missing" >&2; exit 1; }

work="$(mktemp -d)"
pid=""
xvfb=""
cleanup() {
  [[ -n "$pid" ]] && kill -KILL "$pid" 2>/dev/null || true
  [[ -n "$xvfb" ]] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# prepare_program <dir>: makes <dir>'s program folder (the built one linked in, fresh settings),
# home and runtime folder.
prepare_program() {
  local dir="$1"
  mkdir -p "$dir/program" "$dir/home" "$dir/run"
  chmod 700 "$dir/run"
  local entry
  for entry in "$bin"/*; do
    case "$(basename "$entry")" in brantwell.ini | Log | Thumbnail) continue ;; esac
    ln -s "$entry" "$dir/program/"
  done
  cp "$root/resources/brantwell.ini" "$dir/program/brantwell.ini"
}

# start_program <dir> <display> <log> [environment...]: starts the program of a prepared <dir>
# in the background on the given display (headless or sdl), its standard error into <log>;
# sets pid.
start_program() {
  local dir="$1" display="$2" log="$3"
  shift 3
  (cd "$dir/program" && exec env -u XDG_CACHE_HOME -u XDG_DOCUMENTS_DIR -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER \
      BRANTWELL_DISPLAY="$display" BRANTWELL_DEBUG_OUTPUT=1 BRANTWELL_AUDIO=null \
      BRANTWELL_PROGRAM_DIR="$dir/program" HOME="$dir/home" XDG_RUNTIME_DIR="$dir/run" \
      XDG_CONFIG_HOME="$dir/home/.config" "$@" "$dir/program/brantwell") 2>"$log" >/dev/null &
  pid=$!
}
