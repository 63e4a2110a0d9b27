#pragma once

#include "EnvelopeParams.h"

/** Height of the control point of a stage curve: shape +1 puts it at 1, -1 at 0, 0 on the
    straight line at the bias. */
[[nodiscard]] float curvePoint (float shape, float bias) noexcept;

/** A stage's normalised curve, 0..1 onto 0..1: the quadratic Bezier from (0, 0) to (1, 1) with
    control point (bias, curvePoint), read as a function of x. */
[[nodiscard]] float stageCurve (float t, float shape, float bias) noexcept;

/** Where the envelope's sustain stage ends, in ms from the sample's beginning: at the sustain
    marker when one is set (never before the decay has ended), otherwise a short guard after
    the decay that scales with the sample's length. */
[[nodiscard]] float sustainEndMs (const EnvelopeParams& params, float sampleStartMs, float sustainMarkerMs,
                                  double sampleLengthMs) noexcept;

/** The gap kept after the decay when no sustain marker is set: 6 % of the sample's length,
    between 20 and 150 ms (a sample shorter than 1 ms counts as 500 ms). */
[[nodiscard]] float sustainGuardMs (double sampleLengthMs) noexcept;
