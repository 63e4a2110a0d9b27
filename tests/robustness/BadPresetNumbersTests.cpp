#include <gtest/gtest.h>

#include "support/KickDocuments.h"

#include <functional>
#include <map>

#include "bodies/FuzzSeeds.h"
#include "state/PresetFiles.h"
#include "state/StateDocument.h"
#include "support/AudioAssertions.h"
#include "support/TestAudio.h"

namespace
{
// A low rate keeps the many renders quick; the pitch engines and effects run as at any rate.
constexpr double rate = 22050.0;
constexpr int blockSize = 512;
constexpr double kickSeconds = 0.1;
constexpr double renderSeconds = 0.1;

// Each layer's kick peaks at 0.6. Five layers through every effect at the top of its range stay
// near +20 dBFS; a bad value that slipped through as a gain lands orders of magnitude higher.
constexpr float outputBound = 32.0f;

const char* const badValues[] = { "nan", "inf", "-inf", "1e40", "-1e40", "1e5555555555" };

/** Numbers a float holds but no knob reaches: the largest of both signs and a gain in dB that
    overflows when turned into a factor. */
const char* const extremeValues[] = { "3e38", "-3e38", "800" };

/** Attributes read as decimal integers; every other attribute but "file" is a number. */
const juce::StringArray integerAttributes{ "index",       "type", "enabled", "phase",    "keyTrack",
                                           "pitchEngine", "mute", "solo",    "rootNote", "rootDetected" };

struct Attribute
{
    juce::Array<int> path; // child indices from the root to the element
    juce::String name;
};

juce::XmlElement* elementAt (juce::XmlElement& root, const juce::Array<int>& path)
{
    auto* element = &root;

    for (const auto index : path)
        element = element->getChildElement (index);

    return element;
}

void collectAttributes (const juce::XmlElement& element, const juce::Array<int>& path, std::vector<Attribute>& result)
{
    for (int i = 0; i < element.getNumAttributes(); ++i)
        if (element.getAttributeName (i) != "file" && element.getAttributeName (i) != "index")
            result.push_back ({ path, element.getAttributeName (i) });

    for (int i = 0; i < element.getNumChildElements(); ++i)
    {
        auto childPath = path;
        childPath.add (i);
        collectAttributes (*element.getChildElement (i), childPath, result);
    }
}

/** Every attribute of a document that holds a value, "index" and "file" left out. */
std::vector<Attribute> valueAttributes (const juce::XmlElement& root)
{
    std::vector<Attribute> result;
    collectAttributes (root, {}, result);
    return result;
}

bool isNumber (const Attribute& attribute)
{
    return !integerAttributes.contains (attribute.name);
}

juce::String describe (juce::XmlElement& root, const Attribute& attribute)
{
    juce::String text;
    auto* element = &root;

    for (const auto index : attribute.path)
    {
        element = element->getChildElement (index);
        text << element->getTagName() << "[" << element->getStringAttribute ("index") << "] ";
    }

    return text + attribute.name;
}

/** A kick that uses every stored value: five layers with their own kicks, pitches and pitch
    engines, every effect in some chain, and master knobs away from their defaults. */
class KickWithEverything
{
public:
    KickWithEverything() : rig (rate, blockSize), presets (rig.processor, session)
    {
        for (int index = 0; index < Layer::numLayers; ++index)
        {
            auto audio = test::sine (50.0 + 30.0 * index, kickSeconds, rate, 0.6f, 2);
            audio.applyGainRamp (0, audio.getNumSamples(), 1.0f, 0.2f);
            rig.load (index, audio, rate);

            auto& p = rig.layer (index).params;
            p.gainDb = -1.0f - (float) index;
            p.pan = 0.2f * (float) (index - 2);
            p.pitch = index % 2 == 0 ? 0.0f : 2.0f;
            p.fine = 5.0f * (float) index;
            p.delayMs = 0.5f * (float) index;
            p.pitchEngine = index % numPitchEngineTypes;
        }

        rig.layer (0).chain.load (FuzzSeeds::effectChain (distortionEffect));
        rig.layer (1).chain.load (FuzzSeeds::effectChain (delayEffect));
        rig.processor.masterFxChain().load (FuzzSeeds::effectChain (distortionEffect));
        MasterKnobs{ 0.5f, 10.0f, 0.1f, 0.05f, 1.1f, 200.0f }.applyTo (rig.processor.masterParams());
    }

    /** The preset document of the kick as it is now, without its "file" attributes: reading it
        leaves the loaded samples alone and sets every other value. */
    std::unique_ptr<juce::XmlElement> document()
    {
        const auto knobs = MasterKnobs::from (rig.processor.masterParams());
        auto root = StateDocument::createDocument (test::kickWithKnobs (rig.processor, knobs), {});

        for (auto* layer : root->getChildWithTagNameIterator ("Layer"))
            layer->removeAttribute ("file");

        return root;
    }

    /** Applies a document as the reader does once it has parsed the file. */
    void apply (const juce::XmlElement& root)
    {
        test::applyDocument (rig.processor, root).applyTo (rig.processor.masterParams());
    }

    /** Loads a document through a preset file, as the preset browser does. */
    void load (const juce::XmlElement& root)
    {
        const auto file = folder.file ("bad.tcpreset");
        ASSERT_TRUE (root.writeTo (file));
        ASSERT_TRUE (presets.loadPreset (file));
    }

    /** A note, released half-way. */
    juce::AudioBuffer<float> renderNote()
    {
        const auto length = (int) (renderSeconds * rate);
        rig.noteOn();
        auto first = rig.render (length / 2);
        rig.noteOff();
        const auto second = rig.render (length - length / 2);

        juce::AudioBuffer<float> out (2, length);
        for (int c = 0; c < 2; ++c)
        {
            out.copyFrom (c, 0, first, c, 0, first.getNumSamples());
            out.copyFrom (c, first.getNumSamples(), second, c, 0, second.getNumSamples());
        }

        return out;
    }

    test::Rig rig;
    ProcessorState::SessionPart session;
    PresetFiles presets;

private:
    test::TempFolder folder;
};

// A bad number must read exactly as if the attribute were missing: the kick afterwards stores the
// same values, to the last digit, as one read from the document without it.
TEST (BadPresetNumbers, EveryStoredNumberReadsAsIfItWereAbsent)
{
    KickWithEverything kick;
    const auto baseline = kick.document();
    int numbersChecked = 0;

    for (const auto& attribute : valueAttributes (*baseline))
    {
        if (!isNumber (attribute))
            continue;

        ++numbersChecked;

        juce::XmlElement without (*baseline);
        elementAt (without, attribute.path)->removeAttribute (attribute.name);
        kick.apply (without);
        const auto expected = kick.document()->toString();

        for (const auto* bad : badValues)
        {
            juce::XmlElement withBad (*baseline);
            elementAt (withBad, attribute.path)->setAttribute (attribute.name, bad);
            SCOPED_TRACE ((describe (withBad, attribute) + "=" + bad).toStdString());

            kick.apply (withBad);
            EXPECT_EQ (kick.document()->toString(), expected);
        }
    }

    // 25 numbers in each of five layers, mix and six parameters in each of 30 slots, six knobs.
    EXPECT_EQ (numbersChecked, 5 * 25 + 30 * 7 + 6);
}

// Gains, pans and mixes are read unclamped, but a value no control comes near, which the audio
// could not carry, reads as if it were absent. Wide values short of that stay as written.
TEST (BadPresetNumbers, GainsPansAndMixesBeyondAnyControlReadAsAbsent)
{
    struct Case
    {
        const char* element;
        std::function<float (ThudcraftAudioProcessor&)> field;
        float expected;
    };

    const auto gain = [] (ThudcraftAudioProcessor& p) { return p.layer (2).params.gainDb.get(); };
    const auto pan = [] (ThudcraftAudioProcessor& p) { return p.layer (2).params.pan.get(); };
    const auto mix = [] (ThudcraftAudioProcessor& p) { return p.layer (2).chain.getStaging().mix[1]; };
    const auto masterPan = [] (ThudcraftAudioProcessor& p) { return p.masterParams().pan.get(); };

    const Case cases[] = {
        { "<Layer index=\"2\" gainDb=\"800\"/>", gain, 0.0f },
        { "<Layer index=\"2\" gainDb=\"3e38\"/>", gain, 0.0f },
        { "<Layer index=\"2\" gainDb=\"100\"/>", gain, 100.0f },
        { "<Layer index=\"2\" gainDb=\"-3e38\"/>", gain, -3.0e38f }, // any attenuation is silence
        { "<Layer index=\"2\" pan=\"-3e38\"/>", pan, 0.0f },
        { "<Layer index=\"2\" pan=\"10.5\"/>", pan, 0.0f },
        { "<Layer index=\"2\" pan=\"-1.5\"/>", pan, -1.5f },
        { "<Layer index=\"2\"><FxChain><Slot index=\"1\" mix=\"-3e38\"/></FxChain></Layer>", mix, 1.0f },
        { "<Layer index=\"2\"><FxChain><Slot index=\"1\" mix=\"1.5\"/></FxChain></Layer>", mix, 1.5f },
        { "<MasterKnobs pan=\"3e38\"/>", masterPan, 0.0f },
        { "<MasterKnobs pan=\"2\"/>", masterPan, 2.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.element);
        ThudcraftAudioProcessor processor;
        const auto root = juce::XmlDocument::parse (juce::String ("<ThudcraftPreset>") + c.element + "</ThudcraftPreset>");
        ASSERT_NE (root, nullptr);
        test::applyDocument (processor, *root).applyTo (processor.masterParams());
        EXPECT_EQ (c.field (processor), c.expected);
    }
}

// Whatever value of whatever kind is bad, in every element that holds it, the kick that plays
// afterwards is finite and at a sane level.
TEST (BadPresetNumbers, KickStaysFiniteAndBoundedWhateverValueIsBad)
{
    auto kick = std::make_unique<KickWithEverything>();
    const auto baseline = kick->document();

    kick->load (*baseline);
    const auto reference = kick->renderNote();
    ASSERT_TRUE (test::allFinite (reference, outputBound));
    ASSERT_GT (test::peak (reference, 0), 0.1f) << "the kick itself must sound";

    // Every attribute name of every element type, bad in all elements at once.
    std::map<juce::String, std::vector<Attribute>> groups;

    for (const auto& attribute : valueAttributes (*baseline))
    {
        auto* element = elementAt (*baseline, attribute.path);
        groups[element->getTagName() + " " + attribute.name].push_back (attribute);
    }

    std::vector<const char*> values (std::begin (badValues), std::end (badValues));
    values.insert (values.end(), std::begin (extremeValues), std::end (extremeValues));

    for (const auto& [group, attributes] : groups)
    {
        for (const auto* bad : values)
        {
            SCOPED_TRACE ((group + "=" + bad).toStdString());
            juce::XmlElement withBad (*baseline);

            for (const auto& attribute : attributes)
                elementAt (withBad, attribute.path)->setAttribute (attribute.name, bad);

            kick->load (withBad);
            const auto sane = test::allFinite (kick->renderNote(), outputBound);
            EXPECT_TRUE (sane);

            // NaN stays in the effects' state: later cases start from a fresh kick.
            if (!sane)
                kick = std::make_unique<KickWithEverything>();
        }
    }
}
} // namespace
