#!/usr/bin/env bash
# Starts the program under Wine on the user's display (Xvfb when there is none).
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/winenv.sh"
build="${1:-build}"
[ -n "${DISPLAY:-}" ] || echo "No DISPLAY: starting the program on a private Xvfb display."
molv_wine_up "$build" || exit 1
trap molv_wine_down EXIT
echo "Display $DISPLAY; close the program's window to end."
if [ -n "${MOLV_STARTED_XVFB:-}" ]; then
  # no window manager on a private display: Wine's own desktop draws the frames
  wine explorer "/desktop=Molveran,1280x1024" "$build/bin/WINMOLV.EXE" "${@:2}"
else
  wine "$build/bin/WINMOLV.EXE" "${@:2}"
fi
