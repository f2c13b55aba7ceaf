#!/usr/bin/env bash
# Runs every test: the Win32 build under Wine (first argument, default build)
# and, when given, native builds (further arguments). Exits non-zero on any failure.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/winenv.sh"

win="${1:-build}"; shift || true
jobs="${MOLV_TEST_JOBS:-$(nproc)}"

rc=0
molv_wine_up "$win" || exit 1
trap molv_wine_down EXIT
ctest --test-dir "$win" --output-on-failure -j "$jobs" || rc=1

for native in "$@"; do
  ctest --test-dir "$native" --output-on-failure -j "$jobs" || rc=1
done
exit $rc
