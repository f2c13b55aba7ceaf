#!/usr/bin/env bash
# Builds the library tests with ThreadSanitizer in BUILD_DIR and runs the
# transport tests (playback, recording, step recording, the ports and their
# long-message queue) and the bundle loads (their reader, writer and block
# threads) under it. Exits non-zero on any report, failure or hang.
# With MOLV_BUILD_ONLY=1 it only builds.
#   scripts/tsan.sh build/tsan
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"

build="${1:-}"
if [ -z "$build" ]; then
  echo "usage: $0 BUILD_DIR" >&2
  exit 2
fi
jobs="${JOBS:-5}"
filter='TransportTest.*:MetronomeTest.*:PortsTest.*:LongOutTest.*:SyncTest.*:AudFiles.*Bundle*'

# a new build folder uses Ninja; one made before keeps its generator
gen=()
[ -f "$build/CMakeCache.txt" ] || gen=(-G Ninja)
cmake "${gen[@]}" -S "$root" -B "$build" -DMOLV_TSAN=ON -DMOLV_SANITIZE=OFF >/dev/null || exit 1
# the compilers' messages (warnings, errors) without the progress lines
cmake --build "$build" -j "$jobs" --target test_libs >"$build/build.log" 2>&1
built=$?
grep -v -E '^\[ *[0-9]+(%|/[0-9]+)\] |^ninja: |^Scanning dependencies|^Consolidate compiler|^Built target|^g?make(\[[0-9]+\])?: ' \
  "$build/build.log" >&2
[ "$built" -eq 0 ] || {
  echo "tsan: test_libs did not build" >&2
  exit 1
}
[ "${MOLV_BUILD_ONLY:-}" = 1 ] && exit 0
exe="$(cd "$build" && pwd)/tests/test_libs"
cd "$build/tests" || exit 1
# a kernel with many bits of mmap randomness leaves TSan no room: run without it
run=()
setarch "$(uname -m)" -R true 2>/dev/null && run=(setarch "$(uname -m)" -R)
MOLV_TEST_DATA="$root/tests/libs/data" \
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 exitcode=66" \
  timeout 600 "${run[@]}" "$exe" --gtest_brief=1 --gtest_filter="$filter"
rc=$?
case $rc in
  0) echo "tsan: clean" ;;
  66) echo "tsan: ThreadSanitizer reported a problem" >&2 ;;
  124) echo "tsan: timed out" >&2 ;;
  *) echo "tsan: the tests failed (exit $rc)" >&2 ;;
esac
exit $rc
