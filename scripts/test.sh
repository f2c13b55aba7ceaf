#!/usr/bin/env bash
# Runs every test: the Win32 build under Wine (first argument, default build;
# "-" for none) and, when given, native builds (further arguments). Exits
# non-zero on any failure, when a test program is missing, or when a build has
# no tests.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/winenv.sh"

win="${1:-build}"; shift || true
jobs="${MOLV_TEST_JOBS:-$(nproc)}"

# the skipped tests of a run, with their reasons, from CTest's log
list_skipped() {
  local log="$1/Testing/Temporary/LastTest.log"
  [ -f "$log" ] || return 0
  local skipped
  skipped=$(grep -a '^\[  SKIPPED \] .*: ' "$log" | sort -u)
  [ -n "$skipped" ] && printf 'Skipped in %s:\n%s\n' "$1" "$skipped"
  return 0
}

rc=0
if [ "$win" != - ]; then
  molv_wine_up "$win" test || exit 1
  trap molv_wine_down EXIT
  start=$(date +%s)
  # a window test program that fails runs once more: the log keeps both runs,
  # and the programs that needed the second are named at the end
  ctest --test-dir "$win" --output-on-failure --no-tests=error -j "$jobs" --repeat until-pass:2 \
    | tee "$win/ctest-output.txt" || rc=1
  echo "Win32 tests: $(( $(date +%s) - start )) s"
  list_skipped "$win"
  again=$(grep -E 'Test +#[0-9]+: .*\*\*\*(Failed|Timeout|Exception)' "$win/ctest-output.txt" | sed -E 's/.*Test +#[0-9]+: ([^ ]+).*/\1/' | sort -u)
  [ -n "$again" ] && printf 'Failed once and ran again (look at the first run above): %s\n' "$(echo $again)"
fi

for native in "$@"; do
  start=$(date +%s)
  ctest --test-dir "$native" --output-on-failure --no-tests=error -j "$jobs" || rc=1
  echo "Native tests ($native): $(( $(date +%s) - start )) s"
  list_skipped "$native"
done
exit $rc
