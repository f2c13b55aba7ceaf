#!/usr/bin/env bash
# `make test`: builds and runs every test. The Win32 build (configured in
# WIN) runs at full speed; the native build (NATIVE, configured), the
# ThreadSanitizer build and the fuzz build run beside it at the lowest priority
# (CPU and disk), so they only take what it leaves idle, and the tests' Wine
# prefix is made meanwhile. The tests start once every build is done, so the
# window tests keep their timing: the Win32 tests, the native tests, the
# ThreadSanitizer run and the fuzz targets for FUZZ_SECONDS each, as before.
#   scripts/testall.sh WIN NATIVE JOBS FUZZ_SECONDS
# Exits non-zero when a build or a test run failed.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/winenv.sh"

if [ $# -ne 4 ]; then
  echo "usage: $0 WIN NATIVE JOBS FUZZ_SECONDS" >&2
  exit 2
fi
win="$1"; native="$2"; jobs="$3"; secs="$4"
logs="$win/testall"
rm -rf "$logs"
mkdir -p "$logs" || exit 1
t0=$(date +%s)
phase() { echo "== $1 ($(( $(date +%s) - t0 )) s)"; }

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -- -"$pid" 2>/dev/null || kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
}
trap cleanup EXIT
trap 'exit 130' INT TERM
set -m   # each background step in a process group of its own, for cleanup

# the tests' Wine prefix, when it is not there yet
( molv_wine_up "$win" test && molv_wine_down ) >"$logs/prefix.log" 2>&1 &
prefix_pid=$!
pids+=("$prefix_pid")

# the other builds side by side at the lowest priority, half the jobs each:
# they fill the Win32 build's and each other's idle stretches without
# crowding the memory
half=$(( jobs / 2 < 2 ? 2 : jobs / 2 ))
# the lowest priority for the disk too, where the system offers it
low=(nice -n 19)
ionice -c 3 true 2>/dev/null && low=(ionice -c 3 nice -n 19)
"${low[@]}" cmake --build "$native" -j "$half" >"$logs/native.log" 2>&1 &
others=("$!:the native build:native")
MOLV_BUILD_ONLY=1 JOBS="$half" "${low[@]}" "$here/tsan.sh" "$win/tsan" >"$logs/tsan.log" 2>&1 &
others+=("$!:the ThreadSanitizer build:tsan")
MOLV_BUILD_ONLY=1 JOBS="$half" "${low[@]}" "$here/fuzz.sh" "$win/fuzz" "$secs" >"$logs/fuzz.log" 2>&1 &
others+=("$!:the fuzz build:fuzz")
for o in "${others[@]}"; do pids+=("${o%%:*}"); done
set +m

phase "Win32 build"
cmake --build "$win" -j "$jobs" || { echo "The Win32 build failed." >&2; exit 1; }
wait "$prefix_pid" || { cat "$logs/prefix.log" >&2; echo "The tests' Wine prefix was not made." >&2; exit 1; }

phase "the other builds"
failed=()
for o in "${others[@]}"; do
  pid="${o%%:*}"; rest="${o#*:}"; what="${rest%%:*}"; log="$logs/${rest##*:}.log"
  wait "$pid" || failed+=("$what")
  cat "$log"
done
pids=()
if [ ${#failed[@]} -gt 0 ]; then
  printf '%s failed.\n' "${failed[@]}" >&2
  exit 1
fi

rc=0
phase "Win32 tests"
"$here/test.sh" "$win" || rc=1
phase "native tests"
"$here/test.sh" - "$native" || rc=1
phase "ThreadSanitizer"
JOBS="$jobs" "$here/tsan.sh" "$win/tsan" || rc=1
phase "fuzz targets"
JOBS="$jobs" "$here/fuzz.sh" "$win/fuzz" "$secs" || rc=1
phase "done"
exit $rc
