#!/usr/bin/env bash
# Runs one Windows test program under Wine for CTest:
#
#   wine-run.sh [--display] [--own-folder] [--gtest] PROGRAM [ARGS...]
#
#   --display  the program gets an Xvfb display and a Wine desktop of its own, so
#              test programs that show windows, take the focus or move the mouse
#              run side by side without meeting
#   --own-folder
#              the program runs from a folder of its own beside its build folder
#              (FOLDER.PROGRAM, holding links to FOLDER's files), so that what it
#              writes into its program folder (the music font's resource file,
#              screenshots) meets no other program's; it is also the current folder
#   --gtest    a GoogleTest program: it fails when it ends before its tests are
#              done or runs no test at all
#
# The program is killed after MOLV_RUN_TIMEOUT seconds (default 240, below
# CTest's limit). Its output is shown whether it ended, crashed or was killed.
# Wine's helper processes (the desktop, services) outlive the program and
# inherit its output handles, so the output goes through a file: CTest's pipe
# would stay open.
set -u
display=; gtest=; ownfolder=
while [ $# -gt 0 ]; do
  case "$1" in
    --display) display=1; shift ;;
    --own-folder) ownfolder=1; shift ;;
    --gtest) gtest=1; shift ;;
    *) break ;;
  esac
done
prog="${1:-}"
[ -n "$prog" ] || { echo "wine-run.sh: no program given" >&2; exit 2; }
[ -f "$prog" ] || { echo "wine-run.sh: no such program: $prog" >&2; exit 2; }
shift
limit="${MOLV_RUN_TIMEOUT:-240}"
# the sound server: the tests' own for the program that asks for it
# (MOLV_PULSE_SERVER), none for the others, never the desktop's
export PULSE_SERVER="${MOLV_PULSE_SERVER:-unix:/nonexistent/molv-no-sound-server}"
name="$(basename "$prog")"
name="${name%.*}"

# one run of a program at a time in a prefix: the desktop chosen for it by name
# in the prefix's registry and its own folder are the program's, and a second
# run beside it (a second test command in the same build) would take them over
# (its windows on the other's display: an X BadWindow error at start). The
# lock's descriptor is closed for every child, so nothing started here keeps it.
lockfd=
if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ] && command -v flock >/dev/null; then
  exec 9>"$WINEPREFIX/.molv-run-$name.lock" && lockfd=9
  if [ -n "$lockfd" ] && ! flock -w "${MOLV_RUN_TIMEOUT:-240}" 9; then
    echo "wine-run.sh: another run of $name in $WINEPREFIX did not end" >&2
    exit 1
  fi
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/molv-run.XXXXXX")"
xvfb=
cleanup() {
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

winpath() { printf 'Z:%s' "$1" | tr / '\\'; }

if [ -n "$display" ]; then
  # Xvfb picks a free display itself and writes its number when it is ready
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 9>&- &
  xvfb=$!
  for _ in $(seq 1 100); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.05
  done
  [ -s "$work/display" ] || { echo "wine-run.sh: Xvfb did not start for $name" >&2; exit 1; }
  export DISPLAY=":$(head -n 1 "$work/display")"
  # the program's own desktop: Wine keeps the focus and the active window per
  # desktop, and its windows need no window manager there. The name is new for
  # each run: a desktop of an earlier run may still be bound to its ended display
  desk="molv-$name-$$"
  wine reg add "HKCU\\Software\\Wine\\Explorer\\Desktops" /v "$desk" /d 1280x1024 /f >/dev/null 2>&1 9>&-
  wine reg add "HKCU\\Software\\Wine\\AppDefaults\\$name.exe\\Explorer" /v Desktop /d "$desk" /f >/dev/null 2>&1 9>&-
fi

if [ -n "$ownfolder" ]; then
  from="$(cd "$(dirname "$prog")" && pwd)"
  own="$from.$name"
  rm -rf "$own" && mkdir -p "$own" || { echo "wine-run.sh: cannot make $own" >&2; exit 1; }
  # the files only, as links (a copy where links cannot be made); a resource
  # file made by an earlier run is made anew by the program itself
  find "$from" -maxdepth 1 -type f ! -iname '*.FOR' -exec cp -l -t "$own" {} + 2>/dev/null ||
    find "$from" -maxdepth 1 -type f ! -iname '*.FOR' -exec cp -t "$own" {} +
  prog="$own/$(basename "$prog")"
  cd "$own" || exit 1
fi

exitfile=
if [ -n "$gtest" ]; then
  # GoogleTest makes this file at its start and removes it at a normal end
  exitfile="$work/premature-exit"
  export TEST_PREMATURE_EXIT_FILE="$(winpath "$exitfile")"
fi

log="$work/log"
timeout -k 10 "$limit" wine "$prog" "$@" >"$log" 2>&1 </dev/null 9>&-
rc=$?
cat "$log"

if [ $rc -eq 124 ] || [ $rc -eq 137 ]; then
  echo "wine-run.sh: $name did not end within $limit s and was killed"
  exit 124
fi
# Wine's debugger prints the backtrace of a crash, and the exit code may still be 0
if grep -q '^Unhandled exception: ' "$log"; then
  echo "wine-run.sh: $name crashed (backtrace above)"
  [ $rc -ne 0 ] || rc=1
fi
if [ -n "$gtest" ]; then
  if [ -e "$exitfile" ]; then
    echo "wine-run.sh: $name ended before its tests were done (exit code $rc)"
    [ $rc -ne 0 ] || rc=1
  elif ! grep -Eq '^\[==========\] [1-9][0-9]* tests? from' "$log"; then
    echo "wine-run.sh: $name ran no test (exit code $rc, $(wc -c <"$log") bytes of output)"
    [ $rc -ne 0 ] || rc=1
  fi
fi
exit $rc
