#!/usr/bin/env python3
# Writes the seeds of the staff layout fuzz target (corpus_staff_layout/):
# small songs in its input form (settings, meters, tracks, then events of
# track, kind, time, duration, key).
import os, struct

here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, "corpus_staff_layout")
os.makedirs(out, exist_ok=True)

def song(flags, ppq, prescan, first, width, cap, meters, tracks, events):
    b = bytes([flags, ppq, prescan, first]) + struct.pack("<H", width) + bytes([cap, len(meters)])
    for m in meters:
        b += bytes(m)
    b += bytes([len(tracks) - 1]) + bytes(tracks)
    for (t, kind, time, dur, key) in events:
        b += bytes([t, kind]) + struct.pack("<H", time) + bytes([dur, key])
    return b

# ppq index 8 is 480 ticks, scaled by 21 per time unit
def notes(track, start, step, count, dur, key, kind=0):
    return [(track, kind, start + i * step, dur, key + i % 7) for i in range(count)]

seeds = {
    "quarters": song(0x06, 8, 16, 1, 3000, 255, [], [0], notes(0, 0, 23, 40, 22, 60)),
    "triplets": song(0x02, 8, 16, 1, 3000, 255, [], [0], notes(0, 0, 8, 30, 7, 72)),
    "voices": song(0x0e, 8, 16, 1, 3000, 255, [], [0],
                   notes(0, 0, 46, 16, 45, 48) + notes(0, 0, 11, 40, 10, 67) + notes(0, 5, 17, 20, 30, 55)),
    "meters": song(0x0b, 8, 4, 3, 3000, 255, [(3, 3, 2, 10), (5, 6, 3, 0), (8, 5, 2, 0), (10, 9, 3, 3)], [0x80 | 20],
                   notes(0, 0, 13, 60, 40, 40)),
    "texts": song(0x32, 8, 16, 1, 3000, 255, [], [0, 0],
                  notes(0, 0, 23, 12, 22, 60) + notes(1, 0, 23, 12, 0, 0, 5) + notes(1, 3, 46, 6, 0, 1, 6)
                  + notes(1, 0, 40, 6, 30, 1, 7) + notes(1, 0, 30, 6, 0, 1, 4)),
    "smallheap": song(0x03, 8, 16, 1, 3000, 0, [], [0, 0, 0, 0], notes(0, 0, 2, 250, 1, 40)),
    "keys": song(0x06, 4, 16, 1, 3000, 255, [(1, 4, 2, 7), (2, 4, 2, 0), (3, 4, 2, 14), (4, 4, 2, 5)], [0],
                 notes(0, 0, 60, 20, 50, 61)),
}
for name, data in seeds.items():
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)
