#!/usr/bin/env bash
# Starts the program under Wine on the user's display (Xvfb when there is none).
#
#   run.sh [--build-with "COMMAND"] [BUILD [ARGS...]]
#
# With --build-with, COMMAND (the program's build) runs while the Wine prefix
# is made, and the program starts once both are done.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/winenv.sh"
build_cmd=
if [ "${1:-}" = --build-with ]; then
  build_cmd="$2"
  shift 2
fi
build="${1:-build}"
mkdir -p "$build"
build_pid=
if [ -n "$build_cmd" ]; then
  bash -c "$build_cmd" &
  build_pid=$!
fi
stop_build() {
  if [ -n "$build_pid" ]; then
    kill "$build_pid" 2>/dev/null
    wait "$build_pid" 2>/dev/null
  fi
}
[ -n "${DISPLAY:-}" ] || echo "No DISPLAY: starting the program on a private Xvfb display."
molv_wine_up "$build" || { stop_build; exit 1; }
trap molv_wine_down EXIT
if [ -n "$build_pid" ]; then
  wait "$build_pid" || { echo "The build failed: the program is not started." >&2; exit 1; }
  build_pid=
fi
[ -f "$build/bin/WINMOLV.EXE" ] || { echo "No $build/bin/WINMOLV.EXE: build it first (make run)." >&2; exit 1; }
echo "Display $DISPLAY; close the program's window to end."
if [ -n "${MOLV_STARTED_XVFB:-}" ]; then
  # no window manager on a private display: Wine's own desktop draws the frames
  wine explorer "/desktop=Molveran,1280x1024" "$build/bin/WINMOLV.EXE" "${@:2}"
else
  wine "$build/bin/WINMOLV.EXE" "${@:2}"
fi
