#!/usr/bin/env python3
"""Compares a host's render of a session with the kick that thudcraft-render makes alone.

    compare_kicks.py REFERENCE.wav SESSION.wav LIMIT_DB START...

REFERENCE holds one kick from sample 0; SESSION must hold that same kick at every START (a
note-on's sample position in the session) and nothing else. For each START it reports where
the kick begins (the first sample above the onset level) against where the reference's begins
shifted by START, and the residual: the energy of SESSION minus the reference placed at START,
over the kick's span, relative to the kick's energy. Every kick must begin exactly on time and
every residual, and that of the whole render (silence between kicks included), must lie below
LIMIT_DB. When a kick fails, the best-matching shift nearby is printed to tell a timing error
from a different sound. Exits with status 1 on a mismatch.
"""
import struct
import sys
from array import array
from math import log10

ONSET_LEVEL = 2.0 ** -20  # about -120 dBFS: above a 24-bit file's rounding, far below any kick
SEARCH_SAMPLES = 256      # how far to look for a better-matching shift when a kick fails
PROBE_SAMPLES = 2048      # the kick's opening, over which shifts are tried (the whole is slow)


def read_wav(path):
    """The channels of a PCM (16, 24 or 32-bit) or 32-bit float WAV file, as lists of floats."""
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


def onset(channels, start=0, end=None):
    """The first sample in [start, end) where any channel reaches the onset level, or None."""
    end = len(channels[0]) if end is None else min(end, len(channels[0]))
    for i in range(start, end):
        if any(abs(channel[i]) >= ONSET_LEVEL for channel in channels):
            return i
    return None


def energy(channels, start, end):
    return sum(v * v for channel in channels for v in channel[start:end])


def residual_db(session, reference, start, length, shift=0):
    """Energy of session[start + shift ...] minus the reference, relative to the reference's."""
    difference = 0.0
    for ours, theirs in zip(session, reference):
        begin = start + shift
        window = ours[max(begin, 0):begin + length]
        if begin < 0:
            window = [0.0] * -begin + window
        window += [0.0] * (length - len(window))
        difference += sum((a - b) ** 2 for a, b in zip(window, theirs[:length]))
    kick = energy(reference, 0, length)
    return 10 * log10(difference / kick) if difference > 0 else float("-inf")


def to_db(ratio):
    return "%.1f dB" % ratio if ratio != float("-inf") else "-inf dB (identical)"


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    reference_rate, reference = read_wav(sys.argv[1])
    session_rate, session = read_wav(sys.argv[2])
    limit = float(sys.argv[3])
    starts = [int(s) for s in sys.argv[4:]]
    if reference_rate != session_rate or len(reference) != len(session):
        sys.exit("the renders differ in format: %d Hz x %d against %d Hz x %d"
                 % (reference_rate, len(reference), session_rate, len(session)))

    # The kick is the reference up to its last audible sample; the tail after it is silence.
    audible = [i for i in range(len(reference[0])) if any(abs(c[i]) >= ONSET_LEVEL for c in reference)]
    if not audible:
        sys.exit("the reference render is silent")
    kick_start, length = audible[0], audible[-1] + 1
    print("reference: the kick begins at sample %d and lasts %d samples (%.2f s)"
          % (kick_start, length, length / reference_rate))
    if any(b - a < length for a, b in zip(starts, starts[1:])):
        sys.exit("the notes lie closer together than the kick lasts")
    if starts[-1] + length > len(session[0]):
        sys.exit("the session's render ends %d samples before the last kick does"
                 % (starts[-1] + length - len(session[0])))

    failures = []
    expected = [[0.0] * len(session[0]) for _ in session]
    for number, start in enumerate(starts, 1):
        for ours, theirs in zip(expected, reference):
            ours[start:start + length] = theirs[:length]
        begins = onset(session, start - SEARCH_SAMPLES, start + length)
        residual = residual_db(session, reference, start, length)
        late = None if begins is None else begins - (start + kick_start)
        timing = "silent" if begins is None else "begins at %d (%+d samples)" % (begins, late)
        print("kick %d, note-on at sample %d: %s, residual %s" % (number, start, timing, to_db(residual)))
        if late != 0 or residual >= limit:
            failures.append(number)
        if begins is not None and (late != 0 or residual >= limit):
            probe = min(length, PROBE_SAMPLES)
            best = min(range(-SEARCH_SAMPLES, SEARCH_SAMPLES + 1),
                       key=lambda shift: residual_db(session, reference, start, probe, shift))
            print("  closest match: shifted by %+d samples, residual %s"
                  % (best, to_db(residual_db(session, reference, start, length, best))))

    whole = residual_db(session, expected, 0, len(session[0]))
    print("whole render against the kicks at their notes: residual %s" % to_db(whole))
    if whole >= limit and not failures:
        failures.append("the sound between the kicks")

    if failures:
        print("MISMATCH: the host's render differs from thudcraft-render's (limit %.0f dB) at kick(s) %s"
              % (limit, ", ".join(map(str, failures))))
        sys.exit(1)
    print("every kick matches thudcraft-render's on its note's sample, residual below %.0f dB" % limit)


if __name__ == "__main__":
    main()
