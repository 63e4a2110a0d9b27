#pragma once

#include <cstddef>
#include <vector>

/** Finds where the attack of a sound begins, holding back its first frames until it knows.

    The attack begins at the first frame that reaches a tenth (-20 dB) of the loudest frame in the
    lookahead after the sound's first audible frame, the point a listener hears as the hit. Frames
    before it are released as soon as they are known to lie before it: those of digital silence at
    once, the rest once the lookahead past the first audible frame has been held. Every frame is a
    sample's largest magnitude across channels.
*/
class AttackFinder
{
public:
    /** Makes room for the lookahead and one hold of up to maxHoldFrames; then resets. */
    void prepare (int numChannels, int lookaheadFrames, int maxHoldFrames);

    /** Forgets every held frame and looks for a new attack. */
    void reset() noexcept;

    /** Holds numFrames more frames (at most the prepared maxHoldFrames at a time). */
    void hold (const float* const* input, int numFrames) noexcept;

    /** Whether the attack lies among the held frames. */
    [[nodiscard]] bool found() const noexcept { return attackFrame >= 0; }

    /** Held frames, from the first, known to lie before the attack: all of them up to the attack
        once it is found. */
    [[nodiscard]] int framesBeforeAttack() const noexcept { return found() ? attackFrame : settledFrames; }

    [[nodiscard]] int heldFrames() const noexcept { return numHeld; }
    [[nodiscard]] const float* heldChannel (int channel) const noexcept { return held[(size_t) channel].data(); }

    /** Drops the first numFrames held frames; the attack, once found, stays found. */
    void release (int numFrames) noexcept;

private:
    [[nodiscard]] float magnitude (int frame) const noexcept;
    void locate() noexcept;

    std::vector<std::vector<float>> held;
    int lookahead = 0, numHeld = 0, settledFrames = 0, attackFrame = -1;
};
