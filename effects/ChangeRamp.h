#pragma once

/** How long a gain, a pan or an effect's mix takes to follow a change of its value, in seconds:
    a straight ramp, sample by sample, the same at every rate and block size.

    A value that jumps puts a click on what sounds. A host that automates once per block of
    2048 samples (46 ms at 44.1 kHz) moves a value in steps, and a controller sweep moves it in
    steps about 9 ms apart: a 20 ms ramp spans more than two such controller steps, so their
    ramps join into one slope, and keeps a 200 Hz tone under either kind of move below -90 dB
    above 1 kHz (10 ms leaves -82 to -86 dB). A turn of a knob still answers at once to the ear. */
inline constexpr double changeRampSeconds = 0.02;
