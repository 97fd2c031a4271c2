#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

namespace
{
struct SynthPreviewTest : ::testing::Test
{
    SynthPreviewTest() { bank().resetAll(); } // no sequenced note gets in the way

    float block()
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        fixture.processor->processBlock (buffer, midi);
        return buffer.getMagnitude (0, 0, buffer.getNumSamples());
    }

    AudioEngine& engine() { return fixture.processor->getEngine(); }
    PatternBank& bank() { return engine().getPatternBank(); }

    PreparedProcessor fixture; // 44100 Hz, blocks of 512
};
} // namespace

TEST_F (SynthPreviewTest, AnEditedNoteSoundsForAQuarterSecondWhileTheTransportStands)
{
    engine().triggerSynthPreview (45, true);
    EXPECT_GT (block(), 0.0f);
    const auto& voice = engine().getSynthVoice();
    EXPECT_EQ (45, voice.getLastNote());
    EXPECT_TRUE (voice.isGateHeld());

    // 0.25 s is 11025 samples, 21.5 blocks after the one that started it; the count is checked at the start of
    // each block, so the gate is let go at the start of the 23rd.
    for (int i = 1; i < 22; ++i)
        block();
    EXPECT_TRUE (voice.isGateHeld());
    block();
    EXPECT_FALSE (voice.isGateHeld());
}

TEST_F (SynthPreviewTest, NothingIsPreviewedWhileTheSequencerRuns)
{
    engine().publishPatterns();
    engine().getClock().requestStart();
    block();
    ASSERT_TRUE (engine().getClock().isPlaying());

    engine().triggerSynthPreview (45, false);
    EXPECT_EQ (0.0f, block()) << "the empty pattern plays silence, and the preview is dropped";
    EXPECT_FALSE (engine().getSynthVoice().isGateHeld());
}
