#!/usr/bin/env python3
"""Checks that the kicks of a host's render follow an automation lane of the master pitch.

    kick_pitches.py START[,START...] SEMITONES[,SEMITONES...] REFERENCE[,REFERENCE...] SESSION.wav...

SESSION is the host's render (the channels of all the files given are summed: a host may
write one mono file a channel); each START is a note-on's sample position, SEMITONES the
master pitch the lane holds at that note and REFERENCE the plug-in's own offline render of
the same kick at that master pitch (thudcraft-render, the note from sample 0). The
fundamental of each kick's tail is measured (the strongest spectral peak between 25 and 400 Hz
over 150 to 650 ms after its onset: a Hann window, zero-padded, the peak refined by a parabola
through its bin and the two beside).
  - Every kick's tail must be its reference's, within REFERENCE_CENTS: the host played the
    kick at the lane's value.
  - Every kick's tail must stand to the first kick's at 2^((semitones - first semitones) / 12),
    within RATIO_CENTS: the master pitch transposes the kick (its pitch engines keep the
    attack and reshape the tail a little, so not exactly).
Exits with status 1 when one does not.
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from compare_kicks import read_wav  # noqa: E402

ONSET_LEVEL = 2.0 ** -20
TAIL_FROM_S, TAIL_TO_S = 0.15, 0.65
LOWEST_HZ, HIGHEST_HZ = 25.0, 400.0
FFT_SIZE = 1 << 18
# The zero-padded bin is 0.17 Hz at 44.1 kHz, 6 cents at 50 Hz; the parabola brings the peak's
# error well under that, and the same kick measures the same. A kick that missed its step, or
# took it late, is 500 cents or more away.
REFERENCE_CENTS = 3.0
RATIO_CENTS = 30.0


def tail_frequency(samples, rate, start):
    loud = np.nonzero(np.abs(samples[start:]) > ONSET_LEVEL)[0]
    if loud.size == 0:
        return None
    onset = start + int(loud[0])
    window = samples[onset + int(TAIL_FROM_S * rate):onset + int(TAIL_TO_S * rate)]
    spectrum = np.abs(np.fft.rfft(window * np.hanning(window.size), FFT_SIZE))
    hz_per_bin = rate / FFT_SIZE
    low, high = int(LOWEST_HZ / hz_per_bin), int(HIGHEST_HZ / hz_per_bin)
    peak = low + int(np.argmax(spectrum[low:high]))
    a, b, c = np.log(spectrum[peak - 1:peak + 2] + 1e-30)
    shift = 0.5 * (a - c) / (a - 2 * b + c)
    return (peak + shift) * hz_per_bin


def summed(paths):
    rate, total = None, None
    for path in paths:
        file_rate, channels = read_wav(path)
        rate = rate or file_rate
        for channel in channels:
            data = np.asarray(channel, dtype=np.float64)
            total = data if total is None else total[:data.size] + data[:total.size]
    return rate, total


def cents(hz, reference):
    return 1200.0 * np.log2(hz / reference)


def main(starts_text, semitones_text, references_text, files):
    starts = [int(s) for s in starts_text.split(",")]
    semitones = [float(s) for s in semitones_text.split(",")]
    references = references_text.split(",")
    if not len(starts) == len(semitones) == len(references):
        sys.exit("as many semitones and references as starts are needed")
    rate, total = summed(files)
    ok = True
    first = None
    for index, (start, semis, reference) in enumerate(zip(starts, semitones, references)):
        hz = tail_frequency(total, rate, start)
        reference_rate, reference_audio = summed([reference])
        reference_hz = tail_frequency(reference_audio, reference_rate, 0)
        if hz is None or reference_hz is None:
            print("kick %d at sample %d: silent" % (index + 1, start))
            ok = False
            continue
        first = first or (hz, semis)
        expected = first[0] * 2.0 ** ((semis - first[1]) / 12.0)
        off_reference, off_ratio = cents(hz, reference_hz), cents(hz, expected)
        good = abs(off_reference) <= REFERENCE_CENTS and abs(off_ratio) <= RATIO_CENTS
        ok = ok and good
        print("kick %d at sample %d, master pitch %+g: tail %.2f Hz; the plug-in alone at %+g: %.2f Hz (%+.1f cents); "
              "2^(%+g/12) of the first: %.2f Hz (%+.1f cents)%s"
              % (index + 1, start, semis, hz, semis, reference_hz, off_reference, semis - first[1], expected, off_ratio,
                 "" if good else "  FAIL"))
    return 0 if ok else 1


if __name__ == "__main__":
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]))
