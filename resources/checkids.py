#!/usr/bin/env python3
"""Fails when two string-table entries of the program's resources get one id,
or two resource files name a picture, cursor or dialog alike: the resource
compiler keeps one of them silently, and the other is lost."""
import glob, os, re, sys

here = os.path.dirname(os.path.abspath(__file__))
values = {}
names_of = {}   # a resource named through a macro: IDD_SNAPTO -> SnapTo
for h in glob.glob(os.path.join(here, '*.h')):
    text = open(h, encoding='latin-1').read()
    for m in re.finditer(r'^#define\s+(\w+)\s+(-?\d+)\b', text, re.M):
        values[m.group(1)] = int(m.group(2))
    for m in re.finditer(r'^#define\s+(\w+)\s+"([^"]+)"', text, re.M):
        names_of[m.group(1)] = m.group(2)

seen = {}
bad = []
for rc in sorted(glob.glob(os.path.join(here, '*.rc'))):
    text = open(rc, encoding='latin-1').read()
    for table in re.finditer(r'^STRINGTABLE\b.*?\n\s*BEGIN\n(.*?)^\s*END', text, re.M | re.S):
        for line in table.group(1).splitlines():
            m = re.match(r'\s*(\w+)\s*,?\s*"', line)
            if not m:
                continue
            key = m.group(1)
            n = int(key) if key.isdigit() else values.get(key)
            if n is None:
                continue
            where = '%s: %s' % (os.path.basename(rc), key)
            if n in seen:
                bad.append('string %d: %s and %s' % (n, seen[n], where))
            else:
                seen[n] = where
# named resources of one type: the same name twice is one picture lost
names = {}
for rc in sorted(glob.glob(os.path.join(here, '*.rc'))):
    for m in re.finditer(r'^(\w+)\s+(BITMAP|CURSOR|ICON|DIALOG|DIALOGEX|MENU|ACCELERATORS)\b', open(rc, encoding='latin-1').read(), re.M):
        # resource names are compared without regard to case
        key = (names_of.get(m.group(1), m.group(1)).upper(), m.group(2))
        where = os.path.basename(rc)
        if key in names and names[key] != where:
            bad.append('%s %s: %s and %s' % (m.group(2), m.group(1), names[key], where))
        names.setdefault(key, where)
for b in bad:
    print(b)
sys.exit(1 if bad else 0)
