#include "engine/FactoryPresetData.h"
#include "engine/OndrelProcessor.h"
#include "engine/PresetLibrary.h"
#include "engine/StateDocument.h"

#include "support/JuceStringPrinting.h"
#include "support/Loudness.h"
#include "support/ProcessorFixture.h"
#include "support/SongRender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>

// The factory library as the instrument carries it: every preset loads, plays its song cleanly at a sensible
// loudness, and is a groove of its own.

namespace
{
// Each style and the tempos it keeps to, as the README describes them.
struct StyleRange
{
    const char* style;
    float slowest, fastest;
};
constexpr StyleRange styleRanges[] = {
    { "Breakbeat", 126.0f, 140.0f }, { "Dub", 70.0f, 112.0f },     { "Electro", 110.0f, 130.0f },
    { "House", 118.0f, 126.0f },     { "Minimal", 120.0f, 128.0f }, { "Techno", 126.0f, 140.0f },
};

constexpr float ceiling = 0.96605f; // -0.3 dBFS, the limiter's

// The instrument with a preset loaded.
std::unique_ptr<OndrelProcessor> loaded (const PresetLibrary::Entry& entry)
{
    auto processor = std::make_unique<OndrelProcessor>();
    EXPECT_TRUE (processor->loadStateTree (PresetLibrary::read (entry))) << entry.path();
    return processor;
}

bool hasContent (const PatternBank& bank, int number)
{
    for (const auto& step : bank.synthPatterns[(size_t) number].steps)
        if (step.gate)
            return true;
    for (const auto& row : bank.drumPatterns[(size_t) number].steps)
        for (const auto& step : row)
            if (step.active)
                return true;
    return false;
}

float bpmOf (OndrelProcessor& processor) { return rawValue (processor, processor.parameterRefs.bpm); }

double decibels (double gain) { return 20.0 * std::log10 (std::max (gain, 1.0e-12)); }

double rms (const juce::AudioBuffer<float>& audio)
{
    double sum = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            sum += (double) audio.getSample (c, i) * audio.getSample (c, i);
    return std::sqrt (sum / std::max (1, 2 * audio.getNumSamples()));
}
} // namespace

TEST (FactoryLibrary, HoldsAtLeastFortyPresetsInSixStylesUnderUniqueNames)
{
    const auto& presets = PresetLibrary::factoryPresets();
    EXPECT_GE (presets.size(), 40u);

    std::map<juce::String, int> perStyle;
    std::set<juce::String> names;
    for (const auto& entry : presets)
    {
        ++perStyle[entry.style];
        EXPECT_TRUE (names.insert (entry.name.toLowerCase()).second) << "two presets named " << entry.name;
        EXPECT_TRUE (entry.factory);
    }

    EXPECT_EQ (perStyle.size(), std::size (styleRanges));
    for (const auto& range : styleRanges)
        EXPECT_GE (perStyle[range.style], 6) << range.style;
}

// What the build embedded is what the presets folder holds, byte for byte, and every file is embedded.
TEST (FactoryLibrary, EmbedsEveryFileOfThePresetsFolder)
{
    const juce::File folder (ONDREL_PRESETS_DIR);
    const auto files = folder.findChildFiles (juce::File::findFiles, true, "*.ondrel");
    EXPECT_EQ (files.size(), numFactoryPresetData);

    for (int i = 0; i < numFactoryPresetData; ++i)
    {
        const auto& data = factoryPresetData[i];
        const auto file = folder.getChildFile (data.style).getChildFile (juce::String (data.name) + ".ondrel");
        juce::MemoryBlock onDisk;
        ASSERT_TRUE (file.loadFileAsData (onDisk)) << file.getFullPathName();
        EXPECT_EQ (onDisk, juce::MemoryBlock (data.text, data.size)) << file.getFullPathName();
    }
}

// Each preset has its own tempo inside its style's range, at least four patterns with something in them, and a song
// that plays them all; a pattern the song plays is never empty.
TEST (FactoryLibrary, EveryPresetHasItsStylesTempoFourPatternsAndASongOfThem)
{
    for (const auto& entry : PresetLibrary::factoryPresets())
    {
        auto processor = loaded (entry);
        const auto range = std::find_if (std::begin (styleRanges), std::end (styleRanges),
                                         [&] (const StyleRange& r) { return entry.style == r.style; });
        ASSERT_NE (range, std::end (styleRanges)) << entry.path();

        const auto bpm = bpmOf (*processor);
        EXPECT_GE (bpm, range->slowest) << entry.path();
        EXPECT_LE (bpm, range->fastest) << entry.path();

        const auto& bank = processor->getEngine().getPatternBank();
        int withContent = 0;
        for (int n = 0; n < PatternBank::numPatterns; ++n)
            withContent += hasContent (bank, n) ? 1 : 0;
        EXPECT_GE (withContent, 4) << entry.path();

        std::set<int> played;
        for (int bar = 0; bar < bank.getChainLength(); ++bar)
        {
            played.insert (bank.getChainEntry (bar));
            EXPECT_TRUE (hasContent (bank, bank.getChainEntry (bar))) << entry.path() << " bar " << bar + 1;
        }
        EXPECT_GE (played.size(), 4u) << entry.path() << ": the song plays too few of its patterns";
        EXPECT_EQ (processor->getEngine().getSongPlayer().getMode(), PlayMode::Song) << entry.path();
    }
}

// No two presets are alike: each has a bass line and a beat of its own, and a sound that differs in several controls.
TEST (FactoryLibrary, NoTwoPresetsAreAlike)
{
    struct Groove
    {
        juce::String path;
        juce::ValueTree patterns;
        std::vector<float> values;
    };
    std::vector<Groove> grooves;
    for (const auto& entry : PresetLibrary::factoryPresets())
    {
        auto processor = loaded (entry);
        Groove groove { entry.path(), patternsToTree (processor->getEngine().getPatternBank()), {} };
        for (auto* p : processor->getParameters())
            groove.values.push_back (p->getValue());
        grooves.push_back (std::move (groove));
    }

    const auto node = [] (const juce::ValueTree& patterns, const juce::Identifier& type, int number)
    {
        for (const auto& child : patterns)
            if (child.hasType (type) && (int) child.getProperty (StateDocument::index) == number)
                return child;
        return juce::ValueTree();
    };

    for (size_t a = 0; a < grooves.size(); ++a)
    {
        for (size_t b = a + 1; b < grooves.size(); ++b)
        {
            const auto& x = grooves[a];
            const auto& y = grooves[b];
            int differentControls = 0;
            for (size_t i = 0; i < x.values.size(); ++i)
                differentControls += std::abs (x.values[i] - y.values[i]) > 1.0e-3f ? 1 : 0;
            EXPECT_GE (differentControls, 5) << x.path << " and " << y.path << " sound alike";

            // The song's main pattern, A2: neither its bass line nor its beat is the other's.
            for (const auto* type : { &StateDocument::synthType, &StateDocument::drumType })
                EXPECT_FALSE (node (x.patterns, *type, 1).isEquivalentTo (node (y.patterns, *type, 1)))
                    << x.path << " and " << y.path << " share their " << type->toString() << " groove";
        }
    }
}

class FactoryPreset : public ::testing::TestWithParam<int>
{
protected:
    const PresetLibrary::Entry& entry() const { return PresetLibrary::factoryPresets()[(size_t) GetParam()]; }
};

// The song once through, as a listener hears it: clean, under the limiter's ceiling between the samples too, at a
// loudness between -16 and -8 LUFS, and every pattern it plays audible on its own.
TEST_P (FactoryPreset, PlaysItsSongCleanlyAtASensibleLoudness)
{
    const auto document = PresetLibrary::read (entry());
    const auto song = SongRender::of (document);
    ASSERT_TRUE (song.loaded) << entry().path();
    ASSERT_GT (song.audio.getNumSamples(), 0);

    EXPECT_EQ (countBadSamples (song.audio), 0);
    const auto peak = Loudness::truePeak (song.audio);
    EXPECT_LE (peak, ceiling) << "true peak " << decibels (peak) << " dBFS";

    const auto loudness = Loudness::integrated (song.audio, song.sampleRate);
    EXPECT_GE (loudness, -16.0);
    EXPECT_LE (loudness, -8.0);

    for (const auto pattern : std::set<int> (song.bars.begin(), song.bars.end()))
    {
        const auto alone = SongRender::ofPattern (document, pattern, 1);
        EXPECT_GT (decibels (rms (alone.audio)), -40.0) << "pattern " << pattern + 1 << " is (nearly) silent";
    }
}

INSTANTIATE_TEST_SUITE_P (Library, FactoryPreset,
                          ::testing::Range (0, (int) PresetLibrary::factoryPresets().size()),
                          [] (const ::testing::TestParamInfo<int>& preset)
                          {
                              const auto& entry = PresetLibrary::factoryPresets()[(size_t) preset.param];
                              return (entry.style + "_" + entry.name).retainCharacters (
                                  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_").toStdString();
                          });
