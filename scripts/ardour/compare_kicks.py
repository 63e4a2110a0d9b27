#!/usr/bin/env python3
"""Compares a host's render of a session with what thudcraft-render makes of the same notes.

    compare_kicks.py ONE.wav PATTERN.wav LIMIT_DB START[,START...] SESSION.wav...

ONE is thudcraft-render's kick for one note from rest (--note), PATTERN its render of the
session's notes (--midi), SESSION the host's render (the channels of all the files given, in
turn: a host may write one mono file a channel); each START is a note-on's sample position.
  - The session's first kick, played from rest like ONE, must begin exactly where ONE's does
    shifted by its START, and match ONE.
  - Every kick must begin exactly where PATTERN's does and match it, and so must the whole render
    (the silence between the kicks too). PATTERN, not ONE, is the measure for the later kicks:
    the processor need not play a note after another exactly as it plays one from rest.
A kick begins at its first sample above the onset level; it matches when the energy of the
difference, over the kick, lies below LIMIT_DB relative to the kick's. When a kick fails, the
best-matching shift nearby is printed to tell a timing error from a different sound. Exits with
status 1 on a mismatch.
"""
import struct
import sys
from array import array
from math import log10

ONSET_LEVEL = 2.0 ** -20  # about -120 dBFS: above a 24-bit file's rounding, far below any kick
SEARCH_SAMPLES = 256      # how far to look for a better-matching shift when a kick fails
PROBE_SAMPLES = 2048      # the kick's opening, over which shifts are tried (the whole is slow)


def read_wav(path):
    """The rate and channels of a PCM (16, 24 or 32-bit) or 32-bit float WAV file."""
    data = open(path, "rb").read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        sys.exit("%s is not a WAV file" % path)
    position, fmt, samples = 12, None, None
    while position + 8 <= len(data):
        chunk, size = data[position:position + 4], struct.unpack("<I", data[position + 4:position + 8])[0]
        body = data[position + 8:position + 8 + size]
        if chunk == b"fmt ":
            fmt = body
        elif chunk == b"data":
            samples = body
        position += 8 + size + (size & 1)
    if fmt is None or samples is None:
        sys.exit("%s has no fmt or data chunk" % path)
    tag, channels, rate, _, _, bits = struct.unpack("<HHIIHH", fmt[:16])
    if tag == 0xFFFE:  # WAVE_FORMAT_EXTENSIBLE: the real tag opens the sub-format GUID
        tag = struct.unpack("<H", fmt[24:26])[0]
    if tag == 3 and bits == 32:
        values = array("f", samples)
    elif tag == 1 and bits in (16, 32):
        values = [v / 2.0 ** (bits - 1) for v in array("h" if bits == 16 else "i", samples)]
    elif tag == 1 and bits == 24:
        values = [int.from_bytes(samples[i:i + 3], "little", signed=True) / 2.0 ** 23
                  for i in range(0, len(samples) - 2, 3)]
    else:
        sys.exit("%s: WAV format %d with %d bits is not read here" % (path, tag, bits))
    return rate, [list(values[c::channels]) for c in range(channels)]


def onset(channels, start, end):
    """The first sample in [start, end) where any channel reaches the onset level, or None."""
    for i in range(max(start, 0), min(end, len(channels[0]))):
        if any(abs(channel[i]) >= ONSET_LEVEL for channel in channels):
            return i
    return None


def window(channel, start, length):
    """channel[start:start + length], with zeros outside the channel."""
    inside = channel[max(start, 0):max(start + length, 0)]
    before = [0.0] * min(max(-start, 0), length)
    return before + inside + [0.0] * (length - len(before) - len(inside))


def residual_db(ours, theirs, start, length, reference_start, shift=0):
    """Energy of ours[start + shift, + length) minus theirs[reference_start, + length), relative
    to the latter's."""
    difference = kick = 0.0
    for our_channel, their_channel in zip(ours, theirs):
        expected = window(their_channel, reference_start, length)
        got = window(our_channel, start + shift, length)
        difference += sum((a - b) ** 2 for a, b in zip(got, expected))
        kick += sum(b * b for b in expected)
    if kick == 0.0:
        return float("inf") if difference > 0.0 else float("-inf")
    return 10 * log10(difference / kick) if difference > 0.0 else float("-inf")


def to_db(ratio):
    return "%.1f dB" % ratio if ratio != float("-inf") else "-inf dB (identical)"


def check_kick(name, session, reference, start, reference_start, length, limit):
    """Prints where the session's kick at start begins and how it matches the reference's kick at
    reference_start; true when it begins at the same offset and matches."""
    expected = onset(reference, reference_start, reference_start + length)
    begins = onset(session, start - SEARCH_SAMPLES, start + length)
    residual = residual_db(session, reference, start, length, reference_start)
    if expected is None:
        sys.exit("%s: the reference is silent there" % name)
    late = None if begins is None else (begins - start) - (expected - reference_start)
    timing = "silent" if begins is None else "begins at %d (%+d samples)" % (begins, late)
    print("%s: %s, residual %s" % (name, timing, to_db(residual)))
    if begins is not None and (late != 0 or residual >= limit):
        probe = min(length, PROBE_SAMPLES)
        best = min(range(-SEARCH_SAMPLES, SEARCH_SAMPLES + 1),
                   key=lambda shift: residual_db(session, reference, start, probe, reference_start, shift))
        print("  closest match: shifted by %+d samples, residual %s"
              % (best, to_db(residual_db(session, reference, start, length, reference_start, best))))
    return late == 0 and residual < limit


def main():
    if len(sys.argv) < 6:
        sys.exit(__doc__)
    session_files = [read_wav(path) for path in sys.argv[5:]]
    session_rate = session_files[0][0]
    session = [channel for rate, channels in session_files if rate == session_rate for channel in channels]
    renders = [read_wav(path) for path in sys.argv[1:3]] + [(session_rate, session)]
    if len(set((rate, len(channels)) for rate, channels in renders)) != 1 or len(set(map(len, session))) != 1:
        sys.exit("the renders differ in rate, channels or length: %s"
                 % ", ".join("%d Hz x %d" % (rate, len(channels)) for rate, channels in renders))
    rate = session_rate
    one, pattern = renders[0][1], renders[1][1]
    limit = float(sys.argv[3])
    starts = [int(s) for s in sys.argv[4].split(",")]

    # The kick is ONE up to its last audible sample; its tail after that is silence.
    last = max((i for i in range(len(one[0])) if any(abs(c[i]) >= ONSET_LEVEL for c in one)), default=None)
    if last is None:
        sys.exit("the one-note render is silent")
    length = last + 1
    print("one note from rest: the kick lasts %d samples (%.2f s)" % (length, length / rate))
    if any(b - a < length for a, b in zip(starts, starts[1:])):
        sys.exit("the notes lie closer together than the kick lasts")
    if starts[-1] + length > len(session[0]):
        sys.exit("the session's render ends before its last kick does")

    failed = []
    if not check_kick("kick 1 against one note", session, one, starts[0], 0, length, limit):
        failed.append("the first kick against one note")
    for number, start in enumerate(starts, 1):
        if not check_kick("kick %d at sample %d against the pattern" % (number, start),
                          session, pattern, start, start, length, limit):
            failed.append("kick %d" % number)
    whole = residual_db(session, pattern, 0, len(session[0]), 0)
    print("the whole render against the pattern: residual %s" % to_db(whole))
    if whole >= limit:
        failed.append("the whole render")

    if failed:
        print("MISMATCH (limit %.0f dB): %s" % (limit, ", ".join(failed)))
        sys.exit(1)
    print("the host plays every kick as thudcraft-render does, from its note's sample on")


if __name__ == "__main__":
    main()
