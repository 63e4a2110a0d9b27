#pragma once

/** Tells from the wall clock whether a host calls for blocks in real time or runs ahead of it, as
    a bounce does that does not say it renders offline.

    It keeps a lead: the frames handed out, less the time passed counted somewhat generously
    (slack times real time). A host playing live keeps the lead below one device buffer (a buffer
    may be split into several blocks called back to back); one rendering more than slack times
    faster than real time piles it up. A lead above aheadSeconds means ahead of real time. The
    lead is capped a little above that, so the way back to live is short after a long bounce, and
    starts at the cap after prepare: a bounce that begins with prepare is never taken for live,
    and a live host is after (capSeconds - aheadSeconds) / (slack - 1) of real time.
    Audio thread only, apart from prepare. */
class HostPace
{
public:
    /** Seconds on a steady clock; the wall clock in use, another one in tests. */
    using Clock = double (*)() noexcept;
    [[nodiscard]] static double wallClockSeconds() noexcept;

    static constexpr double aheadSeconds = 0.2; // longer than a device buffer of 8192 frames at 44.1 kHz
    static constexpr double capSeconds = 0.25;
    static constexpr double slack = 1.25;

    /** Starts counting at a rate, taking the host as ahead of real time. */
    void prepare (double sampleRate) noexcept;

    /** Counts a block of numFrames that the host calls for at nowSeconds on a steady clock. */
    void blockStarted (int numFrames, double nowSeconds) noexcept;

    [[nodiscard]] bool isAheadOfRealTime() const noexcept { return leadFrames > aheadSeconds * rate; }

private:
    double rate = 44100.0;
    double leadFrames = capSeconds * 44100.0;
    double lastSeconds = -1.0;
};
