#pragma once

#include "LayerSample.h"
#include "LayerVoice.h"

/** How a voice reads its way through a sample at the host rate: linear interpolation between the
    file's frames, the end marker, and the master "Pogo" warp, which bends the way from the start
    to the end without changing how long it takes.

    Built for each read from the values of the moment, so a voice follows a marker or a Pogo
    change while it sounds. */
class SourceReader
{
public:
    SourceReader (const LayerSample& sample, double endMs, double hostRate, float pogo) noexcept;

    /** Reads count frames for a voice from where it stands and moves it on. Past the end it gives
        silence and counts the voice's flush down. */
    void read (LayerVoice& voice, float* left, float* right, int count) const noexcept;

    /** Where a voice that started at startPosition reads after travelling progress file samples
        unwarped. */
    [[nodiscard]] double positionAt (double startPosition, double progress) const noexcept;

    /** Whether a voice reading at position has reached the end. */
    [[nodiscard]] bool isPastEnd (double position) const noexcept;

    /** File samples travelled (unwarped) per frame at the host rate. */
    [[nodiscard]] double step() const noexcept { return stepPerFrame; }

private:
    [[nodiscard]] double warpPower (double span) const noexcept;

    const LayerSample& sample;
    const double end;
    const double stepPerFrame;
    const float pogo;
};
