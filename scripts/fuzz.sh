#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in BUILD_DIR and runs every target for
# SECONDS at the same time, each on a copy of its saved corpus (the committed
# corpus never grows here). Prints one line per target and exits non-zero when
# any target crashed, hung or did not run. The input that broke a target is kept
# in BUILD_DIR/crashes/<target>/; nothing else is left behind. With
# MOLV_BUILD_ONLY=1 it only builds the targets.
#   scripts/fuzz.sh build/fuzz 60
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"

build="${1:-}"; secs="${2:-}"
if [ -z "$build" ] || ! [[ "$secs" =~ ^[0-9]+$ ]] || [ "$secs" -lt 1 ]; then
  echo "usage: $0 BUILD_DIR SECONDS" >&2
  exit 2
fi
jobs="${JOBS:-$(nproc)}"

"$here/deps.sh" clang libclang-rt-14-dev || exit 1
# a new build folder uses Ninja; one made before keeps its generator
gen=()
[ -f "$build/CMakeCache.txt" ] || gen=(-G Ninja)
CC=clang CXX=clang++ cmake "${gen[@]}" -S "$root" -B "$build" -DMOLV_FUZZ=ON -DMOLV_SANITIZE=OFF >/dev/null || exit 1
# the compilers' messages (warnings, errors) without the progress lines
cmake --build "$build" -j "$jobs" --target fuzz_all >"$build/build.log" 2>&1
built=$?
grep -v -E '^\[ *[0-9]+(%|/[0-9]+)\] |^ninja: |^Scanning dependencies|^Consolidate compiler|^Built target|^g?make(\[[0-9]+\])?: ' \
  "$build/build.log" >&2
[ "$built" -eq 0 ] || {
  echo "fuzz: the targets did not build" >&2
  exit 1
}
[ "${MOLV_BUILD_ONLY:-}" = 1 ] && exit 0
build="$(cd "$build" && pwd)"
list="$build/tests/fuzz/targets.txt"
[ -s "$list" ] || { echo "fuzz: no target list in $list" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/molv-fuzz.XXXXXX")" || exit 1
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

names=()
while read -r name corpus; do
  [ -n "$name" ] || continue
  names+=("$name")
  dir="$work/$name"
  crashes="$build/crashes/$name"
  rm -rf "$crashes"
  mkdir -p "$dir/corpus" "$dir/tmp" "$crashes"
  find "$corpus" -maxdepth 1 -type f -exec cp {} "$dir/corpus/" \;
  find "$dir/corpus" -type f | wc -l >"$dir/seeds"
  # libFuzzer checks the time between inputs; timeout bounds a hang on top
  ( cd "$dir" && TMPDIR="$dir/tmp" timeout -k 10 $((secs + 60)) "$build/tests/fuzz/$name" \
      -max_total_time="$secs" -timeout=10 -print_final_stats=1 -artifact_prefix="$crashes/" corpus \
      >"$dir/log" 2>&1
    echo $? >"$dir/rc" ) &
  pids+=($!)
done <"$list"
wait "${pids[@]}"
pids=()

rc=0
for name in "${names[@]}"; do
  dir="$work/$name"
  code="$(cat "$dir/rc" 2>/dev/null || echo 1)"
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log" | tail -1)"
  inputs="$(find "$dir/corpus" -type f | wc -l)"
  if [ "$code" -eq 0 ] && [ -n "$runs" ]; then
    printf '%-20s ok      %s runs in %s s, corpus %s -> %s inputs\n' "$name" "$runs" "$secs" "$(cat "$dir/seeds")" "$inputs"
    rmdir "$build/crashes/$name" 2>/dev/null
  else
    rc=1
    what="FAILED"
    [ "$code" -eq 124 ] && what="HUNG"
    kept="$(find "$build/crashes/$name" -type f | head -1)"
    printf '%-20s %-7s exit %s%s\n' "$name" "$what" "$code" "${kept:+, input kept in $kept}"
    tail -n 40 "$dir/log" | sed "s/^/  $name: /" >&2
  fi
done
rmdir "$build/crashes" 2>/dev/null
exit $rc
