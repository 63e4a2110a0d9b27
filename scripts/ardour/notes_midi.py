#!/usr/bin/env python3
"""Writes a standard MIDI file of equal notes at given sample positions, at 120 bpm.

    notes_midi.py OUT.mid RATE NOTE LENGTH START...

Each note starts at START and lasts LENGTH samples at RATE, velocity 127, on channel 1. At
1920 ticks a beat, a tick is RATE / 3840 samples, so every position must lie on a whole tick.
"""
import struct
import sys

TICKS_PER_BEAT = 1920
MICROSECONDS_PER_BEAT = 500000  # 120 bpm


def ticks(samples, rate):
    value = samples * TICKS_PER_BEAT * 2
    if value % rate:
        sys.exit("sample %d does not lie on a whole tick at %d Hz" % (samples, rate))
    return value // rate


def variable_length(value):
    groups = [value & 0x7F]
    while value > 0x7F:
        value >>= 7
        groups.insert(0, (value & 0x7F) | 0x80)
    return bytes(groups)


def main():
    if len(sys.argv) < 6:
        sys.exit(__doc__)
    out, rate, note, length = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
    events = [(0, b"\xff\x51\x03" + MICROSECONDS_PER_BEAT.to_bytes(3, "big"))]
    for start in map(int, sys.argv[5:]):
        events.append((ticks(start, rate), bytes([0x90, note, 127])))
        events.append((ticks(start + length, rate), bytes([0x80, note, 0])))
    events.sort(key=lambda event: event[0])

    track, now = b"", 0
    for time, event in events:
        track += variable_length(time - now) + event
        now = time
    track += b"\x00\xff\x2f\x00"
    with open(out, "wb") as midi:
        midi.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, TICKS_PER_BEAT))
        midi.write(b"MTrk" + struct.pack(">I", len(track)) + track)


if __name__ == "__main__":
    main()
