#include <chrono>
#include <ctime>
#include <functional>
#include <iomanip>
#include <iostream>
#include <string>

#include <juce_audio_basics/juce_audio_basics.h>

#include "engine/BungeePitchEngine.h"
#include "engine/PassthroughPitchEngine.h"
#include "engine/RubberBandPitchEngine.h"
#include "engine/SignalsmithPitchEngine.h"
#include "engine/SoundTouchPitchEngine.h"

/** Compares the pitch engines on the same input, in one run: render cost relative to Rubber
    Band, latency of a click, and pitch error of a 220 Hz tone. */
namespace
{
constexpr double rate = 44100.0;
constexpr int chunk = 256;
constexpr double costSeconds = 20.0;

struct Kind
{
    const char* name;
    std::function<std::unique_ptr<IPitchEngine>()> make;
};

juce::AudioBuffer<float> tone (double frequency, double seconds)
{
    juce::AudioBuffer<float> audio (2, (int) (seconds * rate));
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (c, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate));
    return audio;
}

/** Pushes the input through in chunks, as a voice does; returns everything that came out. */
std::vector<float> run (IPitchEngine& engine, const juce::AudioBuffer<float>& input)
{
    std::vector<float> out, left (8192), right (8192);
    out.reserve ((size_t) input.getNumSamples());
    float* outs[] = { left.data(), right.data() };

    for (int start = 0; start + chunk <= input.getNumSamples(); start += chunk)
    {
        const float* in[] = { input.getReadPointer (0, start), input.getReadPointer (1, start) };
        engine.push (in, chunk);
        const auto got = engine.retrieve (outs, std::min (8192, engine.available()));
        out.insert (out.end(), left.begin(), left.begin() + got);
    }

    return out;
}

double cpuSeconds()
{
    return (double) std::clock() / CLOCKS_PER_SEC;
}

double zeroCrossingFrequency (const std::vector<float>& x, size_t start, size_t length)
{
    double first = -1.0, last = -1.0;
    int cycles = 0;
    for (size_t i = start + 1; i < std::min (x.size(), start + length); ++i)
    {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const auto at = (double) (i - 1) + x[i - 1] / (double) (x[i - 1] - x[i]);
            cycles += first >= 0.0 ? 1 : 0;
            first = first < 0.0 ? at : first;
            last = at;
        }
    }
    return cycles > 0 ? cycles * rate / (last - first) : 0.0;
}

std::unique_ptr<IPitchEngine> prepared (const Kind& kind, float semitones)
{
    auto engine = kind.make();
    engine->prepare (rate, 2);
    engine->reset();
    engine->setPitchSemitones (semitones);
    return engine;
}
} // namespace

int main()
{
    const Kind kinds[] = {
        { "RubberBand", [] { return std::make_unique<RubberBandPitchEngine>(); } },
        { "SignalSmith", [] { return std::make_unique<SignalsmithPitchEngine>(); } },
        { "SoundTouch", [] { return std::make_unique<SoundTouchPitchEngine>(); } },
        { "Bungee", [] { return std::make_unique<BungeePitchEngine>(); } },
        { "passthrough", [] { return std::make_unique<PassthroughPitchEngine>(); } },
    };

    const auto costInput = tone (220.0, costSeconds);
    std::cout << "Same input for every engine: a 220 Hz tone, 2 channels, 256-frame pushes, +7 semitones for the cost.\n";
    const auto pitchInput = tone (220.0, 2.0);
    juce::AudioBuffer<float> click (2, (int) rate);
    click.clear();
    click.setSample (0, 0, 1.0f);
    click.setSample (1, 0, 1.0f);

    std::cout << "engine        audio s per CPU s   cost vs RubberBand   click latency (frames)   pitch error (cents) at -12 -5 "
                 "+7 +12\n";
    double rubberBandCost = 0.0;

    for (const auto& kind : kinds)
    {
        auto engine = prepared (kind, 7.0f);
        const auto begin = cpuSeconds();
        run (*engine, costInput);
        const auto cost = cpuSeconds() - begin;
        if (rubberBandCost == 0.0)
            rubberBandCost = cost;

        auto clickEngine = prepared (kind, 7.0f);
        const auto clickOut = run (*clickEngine, click);
        const auto peakAt =
            std::max_element (clickOut.begin(), clickOut.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); })
            - clickOut.begin();

        std::cout << std::left << std::setw (14) << kind.name << std::setw (20) << std::fixed << std::setprecision (1)
                  << costSeconds / cost << std::setw (21) << std::setprecision (2) << cost / rubberBandCost << std::setw (25)
                  << peakAt;

        for (float semitones : { -12.0f, -5.0f, 7.0f, 12.0f })
        {
            if (std::string (kind.name) == "passthrough")
                break;

            auto pitchEngine = prepared (kind, semitones);
            const auto out = run (*pitchEngine, pitchInput);
            const auto expected = 220.0 * std::pow (2.0, semitones / 12.0);
            const auto measured = zeroCrossingFrequency (out, (size_t) (0.5 * rate), (size_t) rate);
            std::cout << std::setw (7) << std::setprecision (2) << 1200.0 * std::log2 (measured / expected);
        }

        std::cout << "\n";
    }

    return 0;
}
