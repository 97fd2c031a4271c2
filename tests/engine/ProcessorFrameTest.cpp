/*
 * Checks the host-facing side of OndrelProcessor: its fixed answers, how programs map onto the
 * song player's patterns, which bus layouts it accepts, its latency at each rate, and how it copes
 * with odd buffers, repeated prepare and release, and values set after prepare. Most tests use a
 * bare processor. Those that need a prepared one use PreparedProcessor, whose parameterRefs and
 * setParameter drive parameters the way a host would.
 */
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

TEST (ProcessorFrame, AnswersTheHostFacingQuestions)
{
    // A bare processor that has never been prepared, so every answer here must hold before
    // prepareToPlay, and stateRevision starts at zero.
    OndrelProcessor processor;
    EXPECT_EQ (processor.getName(), "Ondrel");
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 3.0);
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.hasEditor()) << "the editor comes with the plug-in shell, not the engine";
    EXPECT_EQ (processor.stateRevision.load(), 0);
    // Known before any prepare, at the default rate: hosts ask for it first.
    EXPECT_EQ (processor.getLatencySamples(), 73);

    EXPECT_EQ (processor.getTotalNumInputChannels(), 0);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
}

TEST (ProcessorFrame, ThePatternsAreTheHostsProgramsAndListingThemChangesNothing)
{
    OndrelProcessor processor;
    auto& player = processor.getEngine().getSongPlayer();
    // There are 64 programs, one per pattern, named eight per letter: A1 to A8, then B1, up to H8.
    // An index past the end gives an empty name.
    ASSERT_EQ (processor.getNumPrograms(), 64);

    juce::StringArray names;
    for (int i = 0; i < processor.getNumPrograms(); ++i)
        names.add (processor.getProgramName (i));
    EXPECT_EQ (names[0], "A1");
    EXPECT_EQ (names[7], "A8");
    EXPECT_EQ (names[8], "B1");
    EXPECT_EQ (names[63], "H8");
    EXPECT_EQ (processor.getProgramName (64), "");
    // Asking for names must not select anything, so the selection stays at pattern 0.
    EXPECT_EQ (player.getSelectedPattern(), 0) << "listing the programs picked one";

    processor.setCurrentProgram (19);
    EXPECT_EQ (player.getSelectedPattern(), 19);
    EXPECT_EQ (processor.getCurrentProgram(), 19);

    // A pick made through the player rather than the processor must still show in
    // getCurrentProgram.
    player.selectPattern (5);
    EXPECT_EQ (processor.getCurrentProgram(), 5) << "a pick in the window shows as the host's program";

    // Out-of-range indices on both sides are ignored, so the selection stays at 5 from the pick
    // above.
    for (const int outOfRange : { -1, 64, 1000 })
    {
        processor.setCurrentProgram (outOfRange);
        EXPECT_EQ (player.getSelectedPattern(), 5) << "program " << outOfRange;
    }
}

TEST (ProcessorFrame, AcceptsOnlyStereoOutputWithoutInput)
{
    OndrelProcessor processor;
    using Set = juce::AudioChannelSet;

    // A disabled input counts as no input, so it is accepted beside stereo output. Any real input,
    // any non-stereo output and a missing output bus are refused.
    struct Case { const char* what; juce::Array<Set> inputs; juce::Array<Set> outputs; bool accepted; };
    const Case cases[] = {
        { "stereo out", {}, { Set::stereo() }, true },
        { "stereo out, disabled input", { Set::disabled() }, { Set::stereo() }, true },
        { "mono out", {}, { Set::mono() }, false },
        { "5.1 out", {}, { Set::create5point1() }, false },
        { "stereo in and out", { Set::stereo() }, { Set::stereo() }, false },
        { "mono in, stereo out", { Set::mono() }, { Set::stereo() }, false },
        { "no output bus", {}, {}, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses = c.inputs;
        layout.outputBuses = c.outputs;
        EXPECT_EQ (processor.isBusesLayoutSupported (layout), c.accepted);
    }
}

TEST (ProcessorFrame, LatencyIsTheLimiterLookaheadAtEveryRate)
{
    // Following the rule below at 48 kHz, 1.5 ms is 72 samples, less one is 71, plus 8 is 79. At
    // 96 kHz it is 144 - 1 + 8 = 151.
    struct Case { double rate; int block; int latency; };
    // 1.5 ms of ramp less one sample, and the 8 samples the true-peak interpolation looks ahead.
    for (const auto& c : { Case { 44100.0, 512, 73 }, Case { 48000.0, 256, 79 }, Case { 96000.0, 64, 151 } })
    {
        PreparedProcessor p (c.rate, c.block);
        EXPECT_EQ (p.processor->getLatencySamples(), c.latency) << "at " << c.rate << " Hz";
    }
}

TEST (ProcessorFrame, OddBlocksGiveSilenceWithoutCrashing)
{
    PreparedProcessor p (44100.0, 512);
    juce::MidiBuffer midi;

    // 0 and 1 are the edges, 513 is one over the prepared 512, and 8192 is sixteen prepared
    // blocks. Each buffer is prefilled, so silence proves every sample was written.
    for (int samples : { 0, 1, 513, 8192 })
    {
        SCOPED_TRACE (samples);
        juce::AudioBuffer<float> buffer (2, samples);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < samples; ++i)
                buffer.setSample (ch, i, 0.5f); // garbage the processor must overwrite
        p.processor->processBlock (buffer, midi);
        if (samples > 0)
        {
            EXPECT_EQ (buffer.getMagnitude (0, samples), 0.0f);
        }
    }

    // A one-channel buffer, though only stereo layouts are accepted, must still come back silent.
    juce::AudioBuffer<float> mono (1, 256);
    mono.setSample (0, 10, 0.7f);
    p.processor->processBlock (mono, midi);
    EXPECT_EQ (mono.getMagnitude (0, 256), 0.0f);
}

TEST (ProcessorFrame, SurvivesManyPrepareReleaseCycles)
{
    OndrelProcessor processor;
    juce::MidiBuffer midi;
    const double rates[] = { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 };
    const int blocks[] = { 1, 64, 512, 4096 };

    // Rates step by cycle % 5 and block sizes by cycle % 4, so the 40 cycles play each of the 20
    // pairings twice.
    for (int cycle = 0; cycle < 40; ++cycle)
    {
        const double rate = rates[cycle % 5];
        const int block = blocks[cycle % 4];
        processor.prepareToPlay (rate, block);
        // The latency rule written out: at 22050 Hz, 1.5 ms truncates to 33 samples, giving 33 - 1
        // + interpolationReach. jmax keeps the ramp term from going below zero.
        EXPECT_EQ (processor.getLatencySamples(), juce::jmax (1, (int) (rate * 0.0015)) - 1 + Limiter::interpolationReach);
        juce::AudioBuffer<float> buffer (2, block);
        processor.processBlock (buffer, midi);
        processor.releaseResources();
    }
}

// Hosts often hand over the values a block is to start with only after prepare: with a restored state, or with that
// block itself. They hold from its first sample all the same, just as if they had been set before prepare; no
// smoother glides in from what was there before. Every smoothed value is moved, and some that are not.
TEST (ProcessorFrame, ValuesSetBetweenPrepareAndTheFirstBlockHoldFromItsFirstSample)
{

    auto playFromTheTop = [&] (bool setBeforePrepare)
    {
        PreparedProcessor p (44100.0, 256);
        // Released at once, so each run starts from a fresh prepareToPlay after release, with the
        // values set on one side of it or the other.
        p.processor->releaseResources();

        auto set = [&] {
            const auto& r = p.processor->parameterRefs;
            const std::pair<juce::RangedAudioParameter*, float> settings[] = {
                { &r.strips[0].volume, -12.0f }, { &r.strips[0].pan, 0.7f },   { &r.strips[0].delaySend, 0.0f },
                { &r.strips[1].reverbSend, 0.6f }, { &r.strips[1].pan, -0.5f }, { &r.strips[3].volume, -60.0f },
                { &r.masterVolume, -9.0f },      { &r.filterCutoff, 2500.0f }, { &r.reverbSize, 0.95f },
                { &r.reverbDamp, 0.1f },         { &r.envDecay, 0.05f },
            };
            for (const auto& [parameter, value] : settings)
                p.setParameter (*parameter, value);
        };

        // Whether set() comes before or after this prepare is the only difference between the two
        // runs.
        if (setBeforePrepare)
            set();
        p.processor->prepareToPlay (44100.0, 256);
        if (! setBeforePrepare)
            set();

        p.processor->getEngine().getClock().requestStart();
        std::vector<float> out;
        juce::MidiBuffer midi;
        // 100 blocks of 256 give 25600 frames, stored interleaved left then right, so any glide in
        // from earlier values shows as a mismatch.
        for (int block = 0; block < 100; ++block)
        {
            juce::AudioBuffer<float> buffer (2, 256);
            p.processor->processBlock (buffer, midi);
            for (int i = 0; i < 256; ++i)
                for (int channel = 0; channel < 2; ++channel)
                    out.push_back (buffer.getSample (channel, i));
        }
        return out;
    };

    const auto before = playFromTheTop (true);
    const auto after = playFromTheTop (false);
    ASSERT_EQ (before.size(), after.size());

    // mismatch gives the first differing position in each run. Halving the index turns an
    // interleaved sample back into a frame number.
    const auto [set, late] = std::mismatch (before.begin(), before.end(), after.begin());
    EXPECT_TRUE (set == before.end()) << "frame " << (set - before.begin()) / 2 << ": " << *set
                                      << " with the values set before prepare, " << *late << " set after";
}
