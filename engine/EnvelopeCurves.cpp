/*
 * Holds the envelope's curve and timing arithmetic as functions without state. stageCurve finds
 * the Bezier parameter that belongs to a time and evaluates the height there, with curvePoint
 * supplying the control point. sustainEndMs falls back on sustainGuardMs when there is no marker.
 */
#include "EnvelopeCurves.h"

#include <algorithm>
#include <cmath>

#include "KickParamInfo.h"

namespace
{
// The five stages share the ranges of their shapes and biases; the attack's stand for all.
constexpr auto& shapeInfo = getKickParamInfo (LayerParamId::attackShape);
constexpr auto& biasInfo = getKickParamInfo (LayerParamId::attackBias);
constexpr float minShape = shapeInfo.minimumFloat(), maxShape = shapeInfo.maximumFloat();
constexpr float minBias = biasInfo.minimumFloat(), maxBias = biasInfo.maximumFloat();
constexpr float straightLineShape = 0.0001f;
constexpr float unknownSampleLengthMs = 500.0f;
constexpr float guardFraction = 0.06f;
constexpr float minGuardMs = 20.0f;
constexpr float maxGuardMs = 150.0f;
} // namespace

float curvePoint (float shape, float bias) noexcept
{
    const auto s = std::clamp (shape, minShape, maxShape);
    const auto b = std::clamp (bias, minBias, maxBias);
    // Positive shapes move from the bias towards 1, negative ones towards 0: at bias 0.4, shape
    // 0.5 gives 0.7 and shape -0.5 gives 0.2.
    return s >= 0.0f ? b + s * (1.0f - b) : b + s * b;
}

float stageCurve (float t, float shape, float bias) noexcept
{
    t = std::clamp (t, 0.0f, 1.0f);
    const auto s = std::clamp (shape, minShape, maxShape);

    // With shape 0 the control point lies on the diagonal and the curve is the identity, so
    // nothing needs solving.
    if (std::abs (s) < straightLineShape)
        return t;

    const auto b = std::clamp (bias, minBias, maxBias);
    const auto y = curvePoint (s, b);

    // Solve x(u) = a u^2 + c u = t for the Bezier parameter u.
    const auto c = 2.0f * b;
    const auto a = 1.0f - 2.0f * b;
    float u;

    // Near bias 0.5 the quadratic term vanishes, and the formula below would divide by almost
    // zero.
    if (std::abs (a) < 0.0001f)
    {
        u = t / c;
    }
    else
    {
        const auto q = std::sqrt (std::max (0.0f, 4.0f * a * t + c * c));
        const auto u1 = std::clamp ((-c - q) / (2.0f * a), 0.0f, 1.0f);
        const auto u2 = std::clamp ((q - c) / (2.0f * a), 0.0f, 1.0f);
        const auto error = [a, c, t] (float v) { return std::abs (a * v * v + c * v - t); };
        // Clamping spoils a root outside 0..1, so the one that still solves the equation wins. For
        // bias 0.25 and t 0.5 the roots are -1.618, clamped to 0, and 0.618, which is taken.
        u = error (u1) < error (u2) ? u1 : u2;
    }

    u = std::clamp (u, 0.0f, 1.0f);
    return 2.0f * u * (1.0f - u) * y + u * u;
}

float sustainGuardMs (double sampleLengthMs) noexcept
{
    const auto length = sampleLengthMs >= 1.0 ? (float) sampleLengthMs : unknownSampleLengthMs;
    // 1000 ms gives 60; 200 ms gives 12, raised to 20.
    return std::clamp (guardFraction * length, minGuardMs, maxGuardMs);
}

float sustainEndMs (const EnvelopeParams& params, float sampleStartMs, float sustainMarkerMs, double sampleLengthMs) noexcept
{
    const auto decayEnd = std::max (params.attackMs.get(), 0.0f) + sampleStartMs + std::max (params.decayMs.get(), 0.0f);

    // A negative marker means that none is set.
    if (sustainMarkerMs >= 0.0f)
        return std::max (sustainMarkerMs, decayEnd);

    return decayEnd + sustainGuardMs (sampleLengthMs);
}
