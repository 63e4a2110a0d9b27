/*
 * Times and checks the engines by pushing whole buffers through them, and prints Markdown tables
 * to standard output. The main function sets up the engine list and the input signals, then takes
 * a newly made engine from prepared for each measurement and hands it to run, so no audio or shift
 * carries over from the one before. Cost is the thread's CPU time around run alone; making and
 * preparing an engine is left out. The order of the list matters: its first entry is the base of
 * the speed column, and its last is left out of the table by shift.
 */
#include <chrono>
#include <functional>
#include <iomanip>
#include <iostream>
#include <string>
#include <vector>

#include <fftw3.h>
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "engine/pitch/GranularPitchEngine.h"
#include "engine/pitch/PassthroughPitchEngine.h"
#include "engine/pitch/RubberBandPitchEngine.h"
#include "engine/pitch/SpectralPitchEngine.h"
#include "engine/pitch/SoundTouchPitchEngine.h"
#include "engine/pitch/spectral/ComplexFft.h"
#include "BenchSignals.h"

/** Compares the pitch engines on the same input, in one run: render cost on 30 s of stereo kicks
    relative to Rubber Band, latency of a click, and pitch error of a 220 Hz tone; then the
    spectral engine's transform against JUCE's and FFTW's single-precision ones. */
namespace
{
constexpr double rate = 44100.0;
constexpr int chunk = 256;
constexpr double costSeconds = 30.0;

struct Kind
{
    const char* name;
    std::function<std::unique_ptr<IPitchEngine>()> make;
};

/** Pushes the input through in chunks, as a voice does; returns everything that came out. */
std::vector<float> run (IPitchEngine& engine, const juce::AudioBuffer<float>& input)
{
    // Each buffer holds 8192 frames, the same number that caps the retrieve call below; the two
    // have to change together, or an engine with much output ready could write past the end.
    std::vector<float> out, left (8192), right (8192);
    out.reserve ((size_t) input.getNumSamples());
    float* outs[] = { left.data(), right.data() };

    // Only whole chunks go in, and nothing is flushed afterwards. The one-second click has 44100
    // frames, so 172 chunks are pushed and the last 68 frames are not; output an engine still
    // holds back at the end is not returned either.
    for (int start = 0; start + chunk <= input.getNumSamples(); start += chunk)
    {
        const float* in[] = { input.getReadPointer (0, start), input.getReadPointer (1, start) };
        engine.push (in, chunk);
        const auto got = engine.retrieve (outs, std::min (8192, engine.available()));
        // Both channels are rendered, so the cost is that of stereo, but only the left one is kept
        // for measuring.
        out.insert (out.end(), left.begin(), left.begin() + got);
    }

    return out;
}

// Counts rising zero crossings in the window, cut short where x ends, and divides the whole cycles
// by the time from the first crossing to the last. Measuring between crossings instead of over the
// window keeps the partial cycles at its edges out of the result. Gives 0 when there are fewer
// than two crossings.
double zeroCrossingFrequency (const std::vector<float>& x, size_t start, size_t length)
{
    double first = -1.0, last = -1.0;
    int cycles = 0;
    for (size_t i = start + 1; i < std::min (x.size(), start + length); ++i)
    {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            // Places the crossing between two samples by linear interpolation: -0.1 followed by
            // 0.3 puts it 0.25 of a sample after the first. The test above makes the first
            // strictly negative and the second not, so the divisor is never zero.
            const auto at = (double) (i - 1) + x[i - 1] / (double) (x[i - 1] - x[i]);
            // The first crossing only opens the span, so three crossings count as two cycles. This
            // has to come before first is set on the next line, or the opening crossing would be
            // counted too.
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
/** Forward and inverse transforms of one spectral frame's size per CPU second. */
double transformsPerSecond (const std::function<void (bool inverse)>& transform)
{
    // Even calls run forward and odd ones inverse, 2000 of each, and the result counts single
    // transforms, not pairs.
    constexpr int count = 4000;
    const auto begin = bench::threadCpuSeconds();
    for (int i = 0; i < count; ++i)
        transform ((i & 1) != 0);
    return count / (bench::threadCpuSeconds() - begin);
}

/** The spectral engine's transform against JUCE's FFT and FFTW in single precision. */
void printFftTable()
{
    constexpr int order = 13; // 8192 points: the frame of a 0.12 s block at 44.1 kHz
    constexpr int points = 1 << order;
    std::vector<std::complex<float>> in ((size_t) points), out ((size_t) points);
    for (int i = 0; i < points; ++i)
        in[(size_t) i] = { (float) std::sin (0.1 * i), (float) std::cos (0.37 * i) };

    spectral::ComplexFft ours;
    ours.prepare (order);
    const auto oursRate = transformsPerSecond ([&] (bool inverse) { ours.perform (in.data(), out.data(), inverse); });

    juce::dsp::FFT juceFft (order);
    const auto juceRate = transformsPerSecond ([&] (bool inverse) { juceFft.perform (in.data(), out.data(), inverse); });

    // std::complex<float> is laid out as a real and an imaginary float, just like fftwf_complex,
    // so FFTW can work on the same buffers as the other two without a copy.
    auto* single = reinterpret_cast<fftwf_complex*> (out.data());
    auto* singleIn = reinterpret_cast<fftwf_complex*> (in.data());
    // A plan has a fixed direction, so two are made, both before the clock starts. FFTW_ESTIMATE
    // plans without overwriting the arrays, which keeps the input filled in above; FFTW_UNALIGNED
    // is there because a vector does not promise the alignment FFTW's SIMD code would otherwise
    // assume.
    const auto forward = fftwf_plan_dft_1d (points, singleIn, single, FFTW_FORWARD, FFTW_ESTIMATE | FFTW_UNALIGNED);
    const auto inverse = fftwf_plan_dft_1d (points, singleIn, single, FFTW_BACKWARD, FFTW_ESTIMATE | FFTW_UNALIGNED);
    const auto fftwfRate = transformsPerSecond ([&] (bool inv) { fftwf_execute (inv ? inverse : forward); });
    fftwf_destroy_plan (forward);
    fftwf_destroy_plan (inverse);

    std::cout << "\nComplex FFT of " << points << " points (one spectral frame), transforms per CPU s\n\n"
              << "| transform | per CPU s | vs JUCE |\n|---|---:|---:|\n"
              << std::fixed << std::setprecision (0) << "| spectral engine (FFTW, double, with float conversion) | " << oursRate
              << " | " << std::setprecision (2) << oursRate / juceRate << " |\n"
              << std::setprecision (0) << "| juce::dsp::FFT (float) | " << juceRate << " | 1.00 |\n"
              << "| FFTW (float) | " << fftwfRate << " | " << std::setprecision (2) << fftwfRate / juceRate << " |\n";
}

/** Audio seconds per CPU second of every engine at shifts across the range, on a third of the
    cost input: a shift down can cost an engine more than a shift up. */
void printCostByShiftTable (const std::vector<Kind>& kinds, const juce::AudioBuffer<float>& input, double seconds)
{
    const float shifts[] = { -36.0f, -24.0f, -12.0f, -5.0f, 7.0f, 12.0f, 36.0f };
    std::cout << "\nAudio s per CPU s by shift\n\n| engine |";

    for (const auto shift : shifts)
        std::cout << " " << std::showpos << std::setprecision (0) << std::fixed << shift << std::noshowpos << " st |";

    std::cout << "\n|---|";

    for (size_t i = 0; i < std::size (shifts); ++i)
        std::cout << "---:|";

    std::cout << "\n";

    for (const auto& kind : kinds)
    {
        std::cout << "| " << kind.name << " |";

        for (const auto shift : shifts)
        {
            auto engine = prepared (kind, shift);
            const auto begin = bench::threadCpuSeconds();
            run (*engine, input);
            // Ten seconds of audio rendered in 0.05 CPU seconds prints 200.0.
            std::cout << " " << std::fixed << std::setprecision (1) << seconds / (bench::threadCpuSeconds() - begin) << " |";
        }

        std::cout << "\n" << std::flush;
    }
}
} // namespace

int main()
{
    const Kind kinds[] = {
        { "RubberBand", [] { return std::make_unique<RubberBandPitchEngine>(); } },
        { "Spectral", [] { return std::make_unique<SpectralPitchEngine>(); } },
        { "SoundTouch", [] { return std::make_unique<SoundTouchPitchEngine>(); } },
        { "Granular", [] { return std::make_unique<GranularPitchEngine>(); } },
        { "passthrough", [] { return std::make_unique<PassthroughPitchEngine>(); } },
    };

    const auto costInput = bench::repeatedKicks (rate, costSeconds, 0.5);
    const auto pitchInput = bench::tone (rate, 220.0, 2.0);
    // The impulse sits in the very first frame, so the index of the loudest output sample is the
    // latency in frames, with nothing to subtract.
    juce::AudioBuffer<float> click (2, (int) rate);
    click.clear();
    click.setSample (0, 0, 1.0f);
    click.setSample (1, 0, 1.0f);

    std::cout << "Pitch engines at 44.1 kHz, 2 channels, 256-frame pushes. Cost: 30 s of kicks shifted +7 semitones.\n"
                 "Pitch error: a 220 Hz tone, measured by zero crossings over one second.\n\n"
                 "| engine | audio s per CPU s | speed vs RubberBand | click latency (frames) | error -12 st (cents) | "
                 "-5 st | +7 st | +12 st |\n|---|---:|---:|---:|---:|---:|---:|---:|\n";
    // Zero means not yet set; the first engine's cost fills it. That engine therefore prints 1.00,
    // and one that needs half its CPU time prints 2.00.
    double rubberBandCost = 0.0;

    for (const auto& kind : kinds)
    {
        auto engine = prepared (kind, 7.0f);
        const auto begin = bench::threadCpuSeconds();
        run (*engine, costInput);
        const auto cost = bench::threadCpuSeconds() - begin;
        if (rubberBandCost == 0.0)
            rubberBandCost = cost;

        auto clickEngine = prepared (kind, 7.0f);
        const auto clickOut = run (*clickEngine, click);
        // Of several equally loud samples the first is taken, and an empty output gives 0.
        const auto peakAt =
            std::max_element (clickOut.begin(), clickOut.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); })
            - clickOut.begin();

        std::cout << "| " << kind.name << " | " << std::fixed << std::setprecision (1) << costSeconds / cost << " | "
                  << std::setprecision (2) << rubberBandCost / cost << " | " << peakAt << " |";

        for (float semitones : { -12.0f, -5.0f, 7.0f, 12.0f })
        {
            // Matched by name, so the text must stay the same as in the list above; this row gets
            // dashes instead of pitch errors.
            if (std::string (kind.name) == "passthrough")
            {
                std::cout << " - |";
                continue;
            }

            auto pitchEngine = prepared (kind, semitones);
            const auto out = run (*pitchEngine, pitchInput);
            const auto expected = 220.0 * std::pow (2.0, semitones / 12.0);
            // Starts half a second into the output, which keeps an engine's start-up out of the
            // pitch, and reads one second from there.
            const auto measured = zeroCrossingFrequency (out, (size_t) (0.5 * rate), (size_t) rate);
            // Cents are 1200 to the octave: at +12 semitones 440 Hz is expected, and a measured
            // 441 Hz prints 3.93.
            std::cout << " " << std::setprecision (2) << 1200.0 * std::log2 (measured / expected) << " |";
        }

        std::cout << "\n" << std::flush;
    }

    constexpr double shiftCostSeconds = costSeconds / 3.0;
    // Four engines at seven shifts make 28 renders, hence the shorter input.
    printCostByShiftTable ({ std::begin (kinds), std::end (kinds) - 1 }, bench::repeatedKicks (rate, shiftCostSeconds, 0.5),
                           shiftCostSeconds);
    printFftTable();
    return 0;
}
