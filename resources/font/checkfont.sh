#!/usr/bin/env bash
# Regenerates the music font into a temporary folder and compares it byte for
# byte with the committed ORVNOTE.TTR. Needs Debian's lilypond-fonts and
# python3-fontforge. Exit 0: the same; 1: different; 2: cannot regenerate.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
py="${PYTHON:-/usr/bin/python3}"
if ! "$py" -c 'import fontforge' 2>/dev/null; then
  echo "checkfont: $py has no fontforge module (apt-get install python3-fontforge)" >&2
  exit 2
fi
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
if ! "$py" "$here/mkorvnote.py" "$tmp/ORVNOTE.TTR" >"$tmp/log" 2>&1; then
  grep -v -e '^Program root' -e 'ignored by FontForge' -e '^  Ignoring' "$tmp/log" >&2
  exit 2
fi
if cmp -s "$tmp/ORVNOTE.TTR" "$here/ORVNOTE.TTR"; then
  echo "checkfont: ORVNOTE.TTR is what mkorvnote.py makes"
  exit 0
fi
echo "checkfont: ORVNOTE.TTR differs from what mkorvnote.py makes now" >&2
cmp "$tmp/ORVNOTE.TTR" "$here/ORVNOTE.TTR" >&2
exit 1
