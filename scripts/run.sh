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
wine "$build/bin/WINMOLV.EXE" "${@:2}"
