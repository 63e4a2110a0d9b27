#pragma once

#include <cstdint>

/** Everything that shapes what a layer's pitch engine gives for one note: the sample, its markers,
    the engine, the total pitch shift, the Pogo warp and the rate. Two notes with equal keys give
    the same engine output, sample for sample. Compared exactly: the audio thread and the
    background renderer compute the values the same way. */
struct AheadRenderKey
{
    std::uint64_t sampleId = 0;
    float startMs = 0.0f;
    float endMs = 0.0f;
    int engineType = 0;
    float semitones = 0.0f;
    float pogo = 0.0f;
    double rate = 0.0;

    /** Whether a sounding note rendered for this key must change course for the other: a
        sounding note follows its sample, end marker, pitch and Pogo, but keeps the engine and the
        start it began with. */
    [[nodiscard]] bool differsWhileSounding (const AheadRenderKey& other) const noexcept
    {
        return sampleId != other.sampleId || endMs != other.endMs || semitones != other.semitones || pogo != other.pogo
               || rate != other.rate;
    }

    /** Whether a sounding note rendered for this key must change course for the other in more
        than its pitch, which a voice follows by reading the sound varispeed. */
    [[nodiscard]] bool differsWhileSoundingBeyondPitch (const AheadRenderKey& other) const noexcept
    {
        return sampleId != other.sampleId || endMs != other.endMs || pogo != other.pogo || rate != other.rate;
    }

    /** Whether a sounding note rendered for this key must change course for the other in more
        than its pitch and Pogo, which a voice follows by reading the sound varispeed and warped. */
    [[nodiscard]] bool differsWhileSoundingBeyondPitchAndPogo (const AheadRenderKey& other) const noexcept
    {
        return sampleId != other.sampleId || endMs != other.endMs || rate != other.rate;
    }

    /** Whether the two keys give the same sound but for its pitch and Pogo. */
    [[nodiscard]] bool differsOnlyInPitchAndPogo (const AheadRenderKey& other) const noexcept
    {
        return !differsWhileSoundingBeyondPitchAndPogo (other) && startMs == other.startMs && engineType == other.engineType;
    }

    /** Whether the two keys give the same sound but for its pitch. */
    [[nodiscard]] bool differsOnlyInPitch (const AheadRenderKey& other) const noexcept
    {
        return !differsWhileSoundingBeyondPitch (other) && startMs == other.startMs && engineType == other.engineType;
    }

    [[nodiscard]] bool operator== (const AheadRenderKey& other) const noexcept
    {
        return differsOnlyInPitch (other) && semitones == other.semitones;
    }

    [[nodiscard]] bool operator!= (const AheadRenderKey& other) const noexcept { return !(*this == other); }
};
