#!/bin/sh
# The benchmark programs tests/bench/CMakeLists.txt defines: "win" lists the
# Win32 ones (the if(WIN32) block), "native" the rest.
f="$(dirname "$0")/../tests/bench/CMakeLists.txt"
case "$1" in
win) awk '/^if\(WIN32\)/{w=1} /^endif/{w=0} w && /add_executable\(bench_/{sub(/.*add_executable\(/,""); sub(/ .*/,""); print}' "$f" ;;
native) awk '/^endif/{n=1} n && /^add_executable\(bench_/{sub(/add_executable\(/,""); sub(/ .*/,""); print}' "$f" ;;
*) echo "usage: $0 win|native" >&2; exit 2 ;;
esac
