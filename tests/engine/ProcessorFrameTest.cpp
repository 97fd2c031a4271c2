#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

TEST (ProcessorFrame, AnswersTheHostFacingQuestions)
{
    OndrelProcessor processor;
    EXPECT_EQ (processor.getName(), "Ondrel");
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 3.0);
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.hasEditor()) << "the editor comes with the plug-in shell, not the engine";
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    processor.setCurrentProgram (3);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "");
    EXPECT_EQ (processor.stateRevision.load(), 0);

    EXPECT_EQ (processor.getTotalNumInputChannels(), 0);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
}

TEST (ProcessorFrame, AcceptsOnlyStereoOutputWithoutInput)
{
    OndrelProcessor processor;
    using Set = juce::AudioChannelSet;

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
    struct Case { double rate; int block; int latency; };
    for (const auto& c : { Case { 44100.0, 512, 66 }, Case { 48000.0, 256, 72 }, Case { 96000.0, 64, 144 } })
    {
        PreparedProcessor p (c.rate, c.block);
        EXPECT_EQ (p.processor->getLatencySamples(), c.latency) << "at " << c.rate << " Hz";
    }
}

TEST (ProcessorFrame, OddBlocksGiveSilenceWithoutCrashing)
{
    PreparedProcessor p (44100.0, 512);
    juce::MidiBuffer midi;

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

    for (int cycle = 0; cycle < 40; ++cycle)
    {
        const double rate = rates[cycle % 5];
        const int block = blocks[cycle % 4];
        processor.prepareToPlay (rate, block);
        EXPECT_EQ (processor.getLatencySamples(), juce::jmax (1, (int) (rate * 0.0015)));
        juce::AudioBuffer<float> buffer (2, block);
        processor.processBlock (buffer, midi);
        processor.releaseResources();
    }
}
