#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The first-run splash: the splash picture in a circle over the darkened editor, held for three
    seconds and then faded out in twenty equal steps, after which it hides itself. It never takes
    a mouse click, so the editor underneath stays usable while it shows. */
class SplashOverlay final : public juce::Component, public juce::Timer
{
public:
    static constexpr int holdMs = 3000;
    static constexpr int fadeStepMs = 16;
    static constexpr float fadeStep = 0.05f;
    /** The picture circle's diameter as a share of the overlay's shorter side. */
    static constexpr float pictureDiameterShare = 0.55f;

    SplashOverlay();

    void paint (juce::Graphics& g) override;

    /** Ends the hold on its first call, then takes one fade step per call. */
    void timerCallback() override;

    /** Strength of the darkening and of the picture: 1 until the fade starts, 0 once it is done. */
    [[nodiscard]] float getFadeAlpha() const noexcept { return alpha; }

private:
    void fadeOneStep();
    void paintPicture (juce::Graphics& g) const;
    [[nodiscard]] juce::Rectangle<float> pictureSquare() const;

    juce::Image image;
    float alpha = 1.0f;
    bool holding = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SplashOverlay)
};
