#!/usr/bin/env bash
# Runs one Windows test program under Wine for CTest. Wine's helper processes
# (the desktop, services) outlive the program and inherit its output handles;
# writing through a file instead of CTest's pipe lets CTest see the end at once.
log="$(mktemp "${TMPDIR:-/tmp}/molv-test.XXXXXX")"
wine "$@" >"$log" 2>&1 </dev/null
rc=$?
cat "$log"
rm -f "$log"
exit $rc
