#include "dsp/Limiter.h"
#include "dsp/MasterGlue.h"
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

// The plug-ins' separate outputs: one stereo bus per mixer strip, off until the host enables it. A strip on its own
// bus plays there after its insert, level and pan, and leaves the main mix; its sends still feed the mix's effects.

namespace
{
using Outputs = OndrelProcessor::Outputs;

// A processor as a plug-in host makes it, with the buses of the given strips (0 = SYNTH .. 7 = PERC) enabled and,
// in the window, the strips switched to play on them.
std::unique_ptr<OndrelProcessor> processorWithBuses (Outputs outputs, std::initializer_list<int> strips,
                                                     double rate = 44100.0, int blockSize = 512)
{
    auto processor = std::make_unique<OndrelProcessor> (outputs);
    auto layout = processor->getBusesLayout();
    for (int strip : strips)
    {
        layout.outputBuses.getReference (strip + 1) = juce::AudioChannelSet::stereo();
        processor->outputSettings.setPlaysOnOwnOutput (strip, true);
    }
    EXPECT_TRUE (processor->setBusesLayout (layout));
    processor->setRateAndBufferSizeDetails (rate, blockSize);
    processor->prepareToPlay (rate, blockSize);
    return processor;
}

// Every channel of a render, block after block, from a standing start of the demo song.
struct Render
{
    std::vector<std::vector<float>> channels;
    std::vector<std::vector<float>> stems; // as the mixer's stem capture gives them, without the look-ahead delay
};

Render render (OndrelProcessor& processor, int numBlocks, int blockSize, bool captureStems)
{
    const auto numChannels = processor.getTotalNumOutputChannels();
    Render result;
    result.channels.resize ((size_t) numChannels);
    result.stems.resize (captureStems ? 2 * Mixer::StemCapture::numStems : 0);

    Mixer::StemCapture capture;
    capture.buffer.setSize (2 * Mixer::StemCapture::numStems, blockSize);
    if (captureStems)
        processor.getEngine().getMixer().setStemCapture (&capture);

    processor.getEngine().getClock().requestStart();
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::MidiBuffer midi;

    for (int block = 0; block < numBlocks; ++block)
    {
        buffer.clear();
        midi.clear();
        capture.written = 0;
        processor.processBlock (buffer, midi);

        for (int c = 0; c < numChannels; ++c)
            result.channels[(size_t) c].insert (result.channels[(size_t) c].end(), buffer.getReadPointer (c),
                                                buffer.getReadPointer (c) + blockSize);
        for (size_t c = 0; c < result.stems.size(); ++c)
            result.stems[c].insert (result.stems[c].end(), capture.buffer.getReadPointer ((int) c),
                                    capture.buffer.getReadPointer ((int) c) + blockSize);
    }

    processor.getEngine().getMixer().setStemCapture (nullptr);
    return result;
}

bool sameBits (float a, float b) { return std::bit_cast<uint32_t> (a) == std::bit_cast<uint32_t> (b); }

// Index of the first sample whose bits differ, or -1.
int firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        if (! sameBits (a[i], b[i]))
            return (int) i;
    return a.size() == b.size() ? -1 : (int) std::min (a.size(), b.size());
}
} // namespace

TEST (StripOutputs, PluginsOfferOneStereoBusPerStripNamedAfterItAndOffByDefault)
{
    OndrelProcessor plugin (Outputs::withStripsAndMidi);
    ASSERT_EQ (plugin.getBusCount (false), 9);
    EXPECT_EQ (plugin.getBusCount (true), 0);
    EXPECT_EQ (plugin.getBus (false, 0)->getName(), "Output");
    EXPECT_TRUE (plugin.getBus (false, 0)->isEnabled());
    for (int j = 0; j < Mixer::numStrips; ++j)
    {
        const auto* bus = plugin.getBus (false, j + 1);
        EXPECT_EQ (bus->getName(), stripNames[(size_t) j]);
        EXPECT_FALSE (bus->isEnabled());
        EXPECT_EQ (bus->getDefaultLayout(), juce::AudioChannelSet::stereo());
    }
    EXPECT_EQ (plugin.getTotalNumOutputChannels(), 2);

    // A strip's bus is stereo or off; the main bus stays stereo.
    auto layout = plugin.getBusesLayout();
    layout.outputBuses.getReference (2) = juce::AudioChannelSet::stereo();
    EXPECT_TRUE (plugin.checkBusesLayoutSupported (layout));
    layout.outputBuses.getReference (2) = juce::AudioChannelSet::mono();
    EXPECT_FALSE (plugin.checkBusesLayoutSupported (layout));
    layout.outputBuses.getReference (2) = juce::AudioChannelSet::disabled();
    layout.outputBuses.getReference (0) = juce::AudioChannelSet::mono();
    EXPECT_FALSE (plugin.checkBusesLayoutSupported (layout));

    // The standalone application and the tools keep one stereo output.
    OndrelProcessor standalone;
    EXPECT_EQ (standalone.getBusCount (false), 1);
    EXPECT_FALSE (standalone.producesMidi());
    EXPECT_TRUE (plugin.producesMidi());
}

// A strip leaves the mix only when both the host has its bus enabled and the window has it switched there. Any
// other way the plug-in is today's instrument: the same state, the same sound to the bit, and silent strip buses.
// (Some hosts enable every bus they find and listen to the first; an LV2 host cannot switch one off at all.)
TEST (StripOutputs, WithoutAnEnabledAndSwitchedBusStateAndSoundAreUnchanged)
{
    constexpr int blockSize = 512;
    auto standalone = processorWithBuses (Outputs::mainOnly, {});
    const auto reference = render (*standalone, 200, blockSize, false);
    juce::MemoryBlock standaloneState;
    standalone->getStateInformation (standaloneState);

    struct Case
    {
        const char* what;
        bool enabled, switched;
    };
    for (const auto& c : { Case { "neither", false, false }, Case { "enabled by the host only", true, false },
                           Case { "switched in the window only", false, true } })
    {
        SCOPED_TRACE (c.what);
        auto plugin = processorWithBuses (Outputs::withStripsAndMidi, {});
        if (c.enabled)
        {
            plugin->releaseResources();
            ASSERT_TRUE (plugin->enableAllBuses());
            plugin->prepareToPlay (44100.0, blockSize);
        }
        if (c.switched)
            plugin->outputSettings.ownOutputs = 0xff;
        else
        {
            juce::MemoryBlock pluginState;
            plugin->getStateInformation (pluginState);
            EXPECT_TRUE (pluginState == standaloneState);
        }

        const auto out = render (*plugin, 200, blockSize, false);
        for (size_t channel = 0; channel < out.channels.size(); ++channel)
        {
            if (channel < 2)
                EXPECT_EQ (firstDifference (out.channels[channel], reference.channels[channel]), -1) << "channel " << channel;
            else
                EXPECT_EQ (*std::max_element (out.channels[channel].begin(), out.channels[channel].end()), 0.0f)
                    << "channel " << channel;
        }
    }
}

// SYNTH (with its delay send) and SNARE (with its reverb send) on their own buses, the rest in the mix. Each bus
// carries its strip's stem to the bit, as late as the limiter makes the mix; the mix carries the other strips and
// both effect returns (the sends of the strips that left included) through the master gain and the limiter.
TEST (StripOutputs, AStripsBusCarriesItsStemAndTheMainMixTheRest)
{
    constexpr double rate = 44100.0;
    constexpr int blockSize = 512;
    constexpr int numBlocks = 400; // 4.6 s: two bars of the demo, with echoes and the reverb's tail
    const std::vector<int> own { 0, 2 };

    auto processor = processorWithBuses (Outputs::withStripsAndMidi, { 0, 2 }, rate, blockSize);
    ASSERT_EQ (processor->getTotalNumOutputChannels(), 6);
    const auto latency = processor->getLatencySamples();
    ASSERT_GT (latency, 0);

    const auto out = render (*processor, numBlocks, blockSize, true);
    const auto numSamples = (int) out.channels[0].size();

    // Buses: channels 2..5, in bus order.
    for (size_t k = 0; k < own.size(); ++k)
    {
        for (int side = 0; side < 2; ++side)
        {
            const auto& bus = out.channels[2 + 2 * k + (size_t) side];
            const auto& stem = out.stems[(size_t) (2 * own[k] + side)];
            std::vector<float> expected ((size_t) numSamples, 0.0f);
            std::copy (stem.begin(), stem.end() - latency, expected.begin() + latency);
            EXPECT_EQ (firstDifference (bus, expected), -1) << stripNames[(size_t) own[k]] << " side " << side;
        }
        const auto& bus = out.channels[2 + 2 * k];
        EXPECT_GT (*std::max_element (bus.begin(), bus.end()), 0.05f) << "the strip must sound on its bus";
    }

    // The rest, summed in strip order as the mixer sums, then the returns, the master (0 dB: a gain of exactly 1),
    // the glue and a limiter set as the mix's.
    MasterGlue glue;
    glue.prepare (rate, blockSize);
    Limiter limiter;
    limiter.prepare (rate, blockSize);
    limiter.setThreshold (std::pow (10.0f, -0.015f));
    std::vector<std::vector<float>> expected (2, std::vector<float> ((size_t) numSamples, 0.0f));
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < numSamples; ++i)
        {
            float sum = 0.0f;
            for (int j = 0; j < Mixer::numStrips; ++j)
                if (std::find (own.begin(), own.end(), j) == own.end())
                    sum += out.stems[(size_t) (2 * j + side)][(size_t) i];
            sum += out.stems[(size_t) (2 * Mixer::StemCapture::reverbStem + side)][(size_t) i];
            sum += out.stems[(size_t) (2 * Mixer::StemCapture::delayStem + side)][(size_t) i];
            expected[(size_t) side][(size_t) i] = sum;
        }

    for (int start = 0; start < numSamples; start += blockSize)
    {
        float* channels[] = { expected[0].data() + start, expected[1].data() + start };
        juce::AudioBuffer<float> block (channels, 2, blockSize);
        glue.process (block);
        limiter.process (block);
    }

    for (int side = 0; side < 2; ++side)
    {
        for (auto& x : expected[(size_t) side])
            x = std::isfinite (x) ? juce::jlimit (-1.0f, 1.0f, x) : 0.0f;
        EXPECT_EQ (firstDifference (out.channels[(size_t) side], expected[(size_t) side]), -1) << "side " << side;
    }

    // The effect returns carry the sends of the strips that left: the delay echoes the synth in the mix.
    const auto& delayReturn = out.stems[2 * Mixer::StemCapture::delayStem];
    EXPECT_GT (*std::max_element (delayReturn.begin(), delayReturn.end()), 0.01f);
}
