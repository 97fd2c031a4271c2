#include "RenderTesting.h"

#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
// What a host that does not compensate latency records: the processor from the top, the sequencer stopped after
// playedSamples, in blocks of blockSize (which must divide playedSamples).
juce::AudioBuffer<float> uncompensatedRender (int sampleRate, int blockSize, int playedSamples, int totalSamples)
{
    PreparedProcessor p (sampleRate, blockSize);
    p.processor->setNonRealtime (true);
    auto& clock = p.processor->getEngine().getClock();
    clock.requestStart();

    juce::AudioBuffer<float> result (2, totalSamples);
    result.clear();
    juce::MidiBuffer midi;

    for (int position = 0; position < totalSamples; position += blockSize)
    {
        if (position == playedSamples)
            clock.requestStop();

        juce::AudioBuffer<float> block (result.getArrayOfWritePointers(), 2, position,
                                        std::min (blockSize, totalSamples - position));
        p.processor->processBlock (block, midi);
    }
    return result;
}
} // namespace

// The limiter looks 1.5 ms ahead, so the processor's output runs that far behind the sequencer. The render drops
// that stretch from the start and renders it past the end, as a host does: the kick on beat 1 is the first sample
// and the file holds exactly the asked second, none of it cut.
TEST (OfflineRender, CompensatesTheLimiterLookAheadAtEveryRate)
{
    ScratchFolder scratch;
    constexpr int blockSize = 50; // divides one second at every rate below

    for (const int rate : { 22050, 44100, 48000, 96000, 192000 })
    {
        SCOPED_TRACE (rate);
        const auto result = runCommand ({ "--seconds", "1", "--tail", "0", "--sample-rate", juce::String (rate),
                                          "--block-size", juce::String (blockSize), "--bits", "32f", "-o", "take.wav" },
                                        scratch.folder);
        ASSERT_EQ (result.exitCode, 0) << result.err;

        const auto take = readWav (scratch.file ("take.wav"));
        ASSERT_EQ (take.getNumSamples(), rate);

        const auto latency = std::max (1, (int) (rate * 0.0015)); // 66 samples at 44.1 kHz
        const auto host = uncompensatedRender (rate, blockSize, rate, rate + latency);
        EXPECT_EQ (host.getMagnitude (0, latency), 0.0f) << "the look-ahead's silence comes first";

        EXPECT_GT (std::abs (take.getSample (0, 0)), 1.0e-4f) << "beat 1 starts on sample 0";

        int differing = 0, first = -1;
        for (int i = 0; i < rate; ++i)
        {
            for (int channel = 0; channel < 2; ++channel)
            {
                if (take.getSample (channel, i) != host.getSample (channel, i + latency))
                {
                    ++differing;
                    first = first < 0 ? i : first;
                }
            }
        }
        EXPECT_EQ (differing, 0) << "the first differs at sample " << first;
    }
}
