/*
 * Sums a sound to mono, finds its onset and end by level, and transforms a stretch of the tail
 * between them. The strongest spectral peak, or a strong peak at a fraction of its frequency,
 * becomes the fundamental, which is then expressed as note and cents. Each early return leaves the
 * fields not yet measured at their defaults, and the text functions read those defaults as having
 * no pitch.
 */
#include "KickAnalysis.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <juce_dsp/juce_dsp.h>

#include "KickParamInfo.h"

namespace
{
constexpr double onsetDb = -20.0;
constexpr double endDb = -60.0;
constexpr double tailStartMs = 150.0, tailEndMs = 400.0;
constexpr double shortTailStartMs = 30.0;
constexpr double shortestTailMs = 30.0;
constexpr double lowestHz = 20.0, highestHz = 1000.0;
constexpr double finestBinHz = 0.1;
constexpr int largestOrder = 22;
constexpr double subharmonicReach = 0.25; // -12 dB in magnitude
// About half a semitone to either side: a candidate at 50 Hz is searched from 48.5 to 51.5 Hz.
constexpr double subharmonicTolerance = 0.03;
constexpr int highestSubharmonic = 4;

double gainOf (double db)
{
    return std::pow (10.0, db / 20.0);
}

std::vector<float> monoSum (const juce::AudioBuffer<float>& sound)
{
    std::vector<float> mono ((size_t) sound.getNumSamples(), 0.0f);
    // The channels are averaged, so the mono sum never exceeds the loudest channel; a sound in one
    // of two channels comes out at half its level.
    const auto scale = sound.getNumChannels() > 0 ? 1.0f / (float) sound.getNumChannels() : 0.0f;

    for (int c = 0; c < sound.getNumChannels(); ++c)
        for (int i = 0; i < sound.getNumSamples(); ++i)
            mono[(size_t) i] += scale * sound.getSample (c, i);

    return mono;
}

// Gives the size, one past the last index, when no sample reaches the level.
int firstReaching (const std::vector<float>& samples, double level)
{
    for (size_t i = 0; i < samples.size(); ++i)
        if (std::abs (samples[i]) >= level)
            return (int) i;

    return (int) samples.size();
}

// Gives -1 when no sample reaches the level, so that the callers' + 1 turns it into an end of 0.
int lastReaching (const std::vector<float>& samples, double level)
{
    for (auto i = (int) samples.size() - 1; i >= 0; --i)
        if (std::abs (samples[(size_t) i]) >= level)
            return i;

    return -1;
}

/** The magnitude spectrum of a stretch, Hann-windowed and zero-padded. */
struct Spectrum
{
    Spectrum (const float* samples, int numSamples, double rate)
    {
        // At 44100 Hz a 0.1 Hz bin asks for 441000 points, which rounds up to order 19: 524288
        // points and bins of about 0.084 Hz. The limit of 22 holds for this wish only; a longer
        // stretch still raises the order below until it fits.
        const auto wanted = juce::jlimit (1, largestOrder, (int) std::ceil (std::log2 (rate / finestBinHz)));
        const auto order = std::max (wanted, (int) std::ceil (std::log2 (std::max (2, numSamples))));
        const auto size = 1 << order;
        binHz = rate / size;
        // JUCE's transform works in place and needs room for twice its size, with the real input
        // in the first half.
        magnitudes.assign ((size_t) (2 * size), 0.0f);

        const auto used = std::min (numSamples, size);
        // The window divides by used - 1, so a stretch needs at least two samples. What lies
        // beyond it stays zero, which is the padding.
        for (int i = 0; i < used; ++i)
            magnitudes[(size_t) i] =
                samples[i] * (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / (used - 1)));

        juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (magnitudes.data(), true);
        magnitudes.resize ((size_t) size / 2);
    }

    [[nodiscard]] int binOf (double hz) const
    {
        // Keeps one bin free at each end, because peakHz and fundamentalOf read the bins on both
        // sides of the one they are given.
        return juce::jlimit (1, (int) magnitudes.size() - 2, (int) std::lround (hz / binHz));
    }

    /** The loudest bin from lowHz to highHz. */
    [[nodiscard]] int loudestBin (double lowHz, double highHz) const
    {
        auto best = binOf (lowHz);
        for (auto k = best; k <= binOf (highHz); ++k)
            if (magnitudes[(size_t) k] > magnitudes[(size_t) best])
                best = k;
        return best;
    }

    /** A bin's frequency, moved between its neighbours by a parabola through their log magnitudes. */
    [[nodiscard]] double peakHz (int bin) const
    {
        // The floor keeps the logarithm finite for a magnitude of zero.
        const auto logOf = [this] (int k) { return std::log (std::max (1.0e-30, (double) magnitudes[(size_t) k])); };
        const auto below = logOf (bin - 1), centre = logOf (bin), above = logOf (bin + 1);
        // Negative only where the three points bend downwards; otherwise the bin's own frequency
        // is used. With logs of -1, 0 and -0.5 the curvature is -1.5 and the offset 0.17 of a bin
        // towards the louder neighbour.
        const auto curvature = below - 2.0 * centre + above;
        const auto offset = curvature < 0.0 ? std::clamp (0.5 * (below - above) / curvature, -0.5, 0.5) : 0.0;
        return (bin + offset) * binHz;
    }

    std::vector<float> magnitudes;
    double binHz = 1.0;
};

/** The fundamental of a tail: its strongest peak, or the lowest strong subharmonic peak of it. */
double fundamentalOf (const Spectrum& spectrum)
{
    const auto strongest = spectrum.loudestBin (lowestHz, highestHz);
    const auto strongestHz = spectrum.peakHz (strongest);
    const auto strongestLevel = spectrum.magnitudes[(size_t) strongest];

    // Channels that cancel in the mono sum get this far with a positive peak but an empty
    // spectrum; without this test the lowest searched bin would pass for a pitch.
    if (strongestLevel <= 0.0f)
        return KickAnalysis::noFundamental;

    // Going from a quarter up to a half makes the lowest match win. For a strongest peak at 110 Hz
    // the candidates are 27.5, 36.7 and 55 Hz. One below 20 Hz is skipped rather than ending the
    // loop, since the next divisor gives a higher frequency.
    for (int divisor = highestSubharmonic; divisor >= 2; --divisor)
    {
        const auto candidateHz = strongestHz / divisor;
        if (candidateHz < lowestHz)
            continue;

        const auto bin =
            spectrum.loudestBin (candidateHz * (1.0 - subharmonicTolerance), candidateHz * (1.0 + subharmonicTolerance));
        // The loudest bin of so narrow a band may be just the slope of a peak outside it, so its
        // neighbours are compared too.
        const auto isPeak = spectrum.magnitudes[(size_t) bin] >= spectrum.magnitudes[(size_t) bin - 1]
                            && spectrum.magnitudes[(size_t) bin] >= spectrum.magnitudes[(size_t) bin + 1];

        if (isPeak && spectrum.magnitudes[(size_t) bin] >= subharmonicReach * strongestLevel)
            return spectrum.peakHz (bin);
    }

    return strongestHz;
}
} // namespace

KickAnalysis KickAnalysis::analyse (const juce::AudioBuffer<float>& sound, double sampleRate)
{
    KickAnalysis analysis;
    const auto mono = monoSum (sound);
    // The reported peak is that of the loudest channel, while the onset and end levels below
    // follow the peak of the mono sum.
    const auto peak = sound.getNumSamples() > 0 ? (double) sound.getMagnitude (0, sound.getNumSamples()) : 0.0;

    if (peak <= 0.0 || sampleRate <= 0.0)
        return analysis;

    analysis.peakDbfs = juce::Decibels::gainToDecibels (peak, silentDbfs);
    const auto framesPerMs = sampleRate / 1000.0;
    // The comparison is by magnitude but the element found keeps its sign, hence the abs that
    // follows.
    const auto monoPeak =
        (double) *std::max_element (mono.begin(), mono.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); });
    const auto monoLevel = std::abs (monoPeak);
    analysis.lengthMs = (lastReaching (mono, monoLevel * gainOf (endDb)) + 1) / framesPerMs;

    // With a mono peak of 0.8 the onset is the first sample at 0.08 and the end lies just after
    // the last at 0.0008.
    const auto onset = firstReaching (mono, monoLevel * gainOf (onsetDb));
    const auto end = lastReaching (mono, monoLevel * gainOf (endDb)) + 1;
    auto from = onset + (int) std::lround (tailStartMs * framesPerMs);
    auto to = std::min (end, onset + (int) std::lround (tailEndMs * framesPerMs));

    // A sound ending 170 ms after its onset leaves 20 ms here, so it is measured from 30 to 170 ms
    // instead. For a sound ending before 150 ms the difference is negative and takes the same
    // path.
    if (to - from < (int) std::lround (shortestTailMs * framesPerMs))
    {
        from = onset + (int) std::lround (shortTailStartMs * framesPerMs);
        to = end;
    }

    // Peak and length are already set, so a sound too short for a pitch still reports them.
    if (to - from < (int) std::lround (shortestTailMs * framesPerMs))
        return analysis;

    analysis.fundamentalHz = fundamentalOf (Spectrum (mono.data() + from, to - from, sampleRate));

    if (analysis.fundamentalHz > noFundamental)
    {
        // MIDI counts 12 notes per octave with 69 at 440 Hz. 55.1 Hz gives 33.03: note 33 and
        // about +3 cents.
        const auto exactNote = 69.0 + 12.0 * std::log2 (analysis.fundamentalHz / 440.0);
        analysis.note = juce::jlimit (0, 127, (int) std::lround (exactNote));
        analysis.cents = 100.0 * (exactNote - analysis.note);
    }

    return analysis;
}

juce::String KickAnalysis::noteName() const
{
    return note < 0 ? juce::String() : getKickParamInfo (LayerParamId::rootNote).valueToText (note);
}

juce::String KickAnalysis::describe() const
{
    if (fundamentalHz <= noFundamental)
        return "no pitch";

    // The sign is chosen after rounding, so -0.4 cents reads "+0"; a negative number brings its
    // own minus.
    const auto roundedCents = (int) std::lround (cents);
    return noteName() + " " + (roundedCents >= 0 ? "+" : "") + juce::String (roundedCents) + " ct "
           + juce::String (juce::CharPointer_UTF8 ("\xc2\xb7")) + " " + juce::String (fundamentalHz, 1) + " Hz";
}

juce::String KickAnalysis::toJson() const
{
    const auto rounded = [] (double value, double step) { return std::round (value / step) * step; };
    const auto hasPitch = fundamentalHz > noFundamental;

    // The object is reference-counted: the var made from it at the end takes hold of it and frees
    // it.
    auto* object = new juce::DynamicObject();
    object->setProperty ("fundamental_hz", hasPitch ? juce::var (rounded (fundamentalHz, 0.01)) : juce::var());
    object->setProperty ("note", hasPitch ? juce::var (noteName()) : juce::var());
    object->setProperty ("cents", hasPitch ? juce::var (rounded (cents, 0.1)) : juce::var());
    object->setProperty ("peak_dbfs", rounded (peakDbfs, 0.01));
    object->setProperty ("length_ms", rounded (lengthMs, 0.1));
    return juce::JSON::toString (juce::var (object), true);
}
