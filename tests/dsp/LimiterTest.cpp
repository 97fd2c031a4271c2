#include "dsp/Limiter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
// The ceiling the mixer gives the master limiter: -0.3 dBFS.
const float masterCeiling = std::pow (10.0f, -0.015f);

juce::AudioBuffer<float> constantStereo (int numSamples, float left, float right)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), left, numSamples);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (1), right, numSamples);
    return buffer;
}
} // namespace

TEST (Limiter, LookaheadIsOnePointFiveMillisecondsTruncated)
{
    struct Case
    {
        double sampleRate;
        int expected;
    };

    // 44100 * 0.0015 = 66.15; 500 Hz would give 0.75, raised to one sample.
    const Case cases[] = { { 44100.0, 66 }, { 48000.0, 72 }, { 96000.0, 144 }, { 22050.0, 33 }, { 500.0, 1 } };

    for (const auto& c : cases)
    {
        Limiter limiter;
        limiter.prepare (c.sampleRate, 512);
        EXPECT_EQ (limiter.getLookahead(), c.expected) << "at " << c.sampleRate << " Hz";
    }
}

TEST (Limiter, UnpreparedLimiterPassesAudioThrough)
{
    Limiter limiter;
    auto buffer = constantStereo (32, 3.0f, -2.0f);

    limiter.process (buffer);

    EXPECT_EQ (buffer.getSample (0, 31), 3.0f);
    EXPECT_EQ (buffer.getSample (1, 31), -2.0f);
}

TEST (Limiter, QuietSignalIsOnlyDelayedByTheLookahead)
{
    Limiter limiter;
    limiter.prepare (44100.0, 512);
    limiter.setThreshold (masterCeiling);

    // Peaks of 0.95 stay under the ceiling: the output is the input 66 samples later, bit for bit.
    const int length = 2000;
    juce::AudioBuffer<float> input (2, length);
    for (int i = 0; i < length; ++i)
    {
        input.setSample (0, i, 0.95f * std::sin (0.05f * static_cast<float> (i)));
        input.setSample (1, i, 0.95f * std::cos (0.031f * static_cast<float> (i)));
    }

    juce::AudioBuffer<float> output (input);
    for (int start = 0; start < length; start += 500)
    {
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start, 500);
        limiter.process (block);
    }

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < length; ++i)
        {
            const auto expected = i < 66 ? 0.0f : input.getSample (channel, i - 66);
            ASSERT_EQ (output.getSample (channel, i), expected) << "channel " << channel << ", sample " << i;
        }

    EXPECT_EQ (limiter.getGain(), 1.0f);
}

TEST (Limiter, StepToTwoNeverExceedsTheCeilingAndSettlesOnIt)
{
    struct Case
    {
        float threshold;
        float settledGain; // threshold / 2
    };

    const Case cases[] = { { masterCeiling, 0.483025f }, { 1.0f, 0.5f } };

    for (const auto& c : cases)
    {
        Limiter limiter;
        limiter.prepare (44100.0, 512);
        limiter.setThreshold (c.threshold);

        auto buffer = constantStereo (20000, 2.0f, 2.0f);
        juce::FloatVectorOperations::clear (buffer.getWritePointer (0), 100);
        juce::FloatVectorOperations::clear (buffer.getWritePointer (1), 100);

        limiter.process (buffer);

        float loudest = 0.0f;
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                loudest = std::max (loudest, std::abs (buffer.getSample (channel, i)));

        EXPECT_LE (loudest, c.threshold) << "threshold " << c.threshold;
        EXPECT_NEAR (limiter.getGain(), c.settledGain, 1.0e-6f) << "threshold " << c.threshold;
        EXPECT_NEAR (buffer.getSample (0, 19999), c.threshold, 1.0e-6f);
        EXPECT_NEAR (buffer.getSample (1, 19999), c.threshold, 1.0e-6f);
    }
}

TEST (Limiter, GainFallsAheadOfThePeakSoLittleIsLeftForTheClip)
{
    Limiter limiter;
    limiter.prepare (44100.0, 512);
    limiter.setThreshold (1.0f);

    // An isolated 2.0 spike at sample 200 leaves the delay line at 266; by then 66 attack steps have
    // covered all but e^-5 of the fall from 1 to 0.5, so the gain is 0.5 + 0.5 * e^-5 = 0.50337.
    juce::AudioBuffer<float> buffer (2, 400);
    buffer.clear();
    buffer.setSample (0, 200, 2.0f);
    buffer.setSample (1, 200, -2.0f);

    juce::AudioBuffer<float> oneSample (2, 1);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        oneSample.setSample (0, 0, buffer.getSample (0, i));
        oneSample.setSample (1, 0, buffer.getSample (1, i));
        limiter.process (oneSample);
        buffer.setSample (0, i, oneSample.getSample (0, 0));
        buffer.setSample (1, i, oneSample.getSample (1, 0));

        if (i == 265)
        {
            EXPECT_NEAR (limiter.getGain(), 0.5f + 0.5f * std::exp (-5.0f), 1.0e-4f);
        }
    }

    EXPECT_EQ (buffer.getSample (0, 266), 1.0f) << "2.0 x 0.50337 = 1.0067, clipped to the threshold";
    EXPECT_EQ (buffer.getSample (1, 266), -1.0f);
}

TEST (Limiter, HoldsForTheLookaheadThenReleasesWithAnEightyMillisecondConstant)
{
    Limiter limiter;
    limiter.prepare (44100.0, 512);
    limiter.setThreshold (1.0f);

    // Settle on 2.0 (gain 0.5), then drop to 0.5, which asks for no reduction at all.
    auto loud = constantStereo (5000, 2.0f, 2.0f);
    limiter.process (loud);
    ASSERT_NEAR (limiter.getGain(), 0.5f, 1.0e-6f);

    auto quietSample = constantStereo (1, 0.5f, 0.5f);
    std::vector<float> gains;
    for (int i = 0; i < 66 + 3528; ++i)
    {
        auto block = quietSample;
        limiter.process (block);
        gains.push_back (limiter.getGain());
    }

    // The 65 quiet samples after the last loud one keep the held target.
    for (int i = 0; i < 65; ++i)
        ASSERT_NEAR (gains[(size_t) i], 0.5f, 1.0e-6f) << "quiet sample " << i << " should still hold";

    EXPECT_GT (gains[65], gains[64]) << "the 66th quiet sample starts the release";

    // From there on 1 - gain shrinks by e^-1 per 80 ms (3528 samples at 44100 Hz).
    const auto remaining = 1.0f - gains[64 + 3528];
    EXPECT_NEAR (remaining / 0.5f, std::exp (-1.0f), 1.0e-3f);
}

TEST (Limiter, MonoBufferIsLimitedOnItsOneChannel)
{
    Limiter limiter;
    limiter.prepare (48000.0, 512);
    limiter.setThreshold (masterCeiling);

    juce::AudioBuffer<float> buffer (1, 4000);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        buffer.setSample (0, i, 3.0f * std::sin (0.02f * static_cast<float> (i)));

    limiter.process (buffer);

    float loudest = 0.0f;
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        loudest = std::max (loudest, std::abs (buffer.getSample (0, i)));

    EXPECT_LE (loudest, masterCeiling);
    EXPECT_GT (loudest, 0.9f) << "the signal is limited, not silenced";
    EXPECT_EQ (buffer.getSample (0, 71), 0.0f) << "72 samples of look-ahead at 48 kHz";
}

TEST (Limiter, ResetClearsTheDelayLineAndTheGain)
{
    Limiter limiter;
    limiter.prepare (44100.0, 512);

    auto loud = constantStereo (1000, 4.0f, 4.0f);
    limiter.process (loud);
    ASSERT_LT (limiter.getGain(), 0.3f);

    limiter.reset();
    EXPECT_EQ (limiter.getGain(), 1.0f);
    EXPECT_EQ (limiter.getLookahead(), 66);

    auto quiet = constantStereo (66, 0.5f, 0.5f);
    limiter.process (quiet);
    EXPECT_EQ (quiet.getSample (0, 65), 0.0f) << "nothing of the loud block is left in the line";
    EXPECT_EQ (limiter.getGain(), 1.0f);
}

TEST (Limiter, LongSilenceAfterLimitingResumesExactlyWhereThePlainLoopWould)
{
    // After a limited burst the release settles a hair under 1 and stays there; a long silence must then be
    // skipped without losing the place in the line or the settled gain. Compared, bit for bit, with the limiter's
    // loop written out plainly for one channel.
    Limiter limiter;
    limiter.prepare (44100.0, 512);
    limiter.setThreshold (masterCeiling);

    std::vector<float> line (66, 0.0f);
    int position = 0, hold = 0;
    float gain = 1.0f, held = 1.0f;
    const float attack = limiter.getAttackCoefficient(), release = limiter.getReleaseCoefficient();
    auto plain = [&] (float x)
    {
        auto target = std::abs (x) > masterCeiling ? masterCeiling / std::abs (x) : 1.0f;
        if (held >= target)
        {
            hold = 66;
            held = target;
        }
        else
        {
            if (hold > 0)
                --hold;
            if (hold > 0)
                target = held;
            else
                held = target;
        }
        gain = (target - gain) * (gain > target ? attack : release) + gain;
        const auto delayed = line[(size_t) position];
        line[(size_t) position] = x;
        position = (position + 1) % 66;
        return std::min (std::max (gain * delayed, -masterCeiling), masterCeiling);
    };

    juce::Random random (3);
    const int blocks[] = { 512, 7, 300, 1, 512, 64 };
    int at = 0;
    for (int block = 0; block < 600; ++block)
    {
        const int n = blocks[block % 6];
        juce::AudioBuffer<float> mono (1, n);
        for (int i = 0; i < n; ++i, ++at)
        {
            // Bursts every 60000 samples, the rest silence.
            const auto phase = at % 60000;
            mono.setSample (0, i, phase < 3000 ? (random.nextFloat() - 0.5f) * (phase < 1500 ? 6.0f : 1.0f) : 0.0f);
        }

        std::vector<float> expected;
        for (int i = 0; i < n; ++i)
            expected.push_back (plain (mono.getSample (0, i)));

        limiter.process (mono);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ (std::bit_cast<uint32_t> (mono.getSample (0, i)), std::bit_cast<uint32_t> (expected[(size_t) i]))
                << "sample " << at - n + i;
    }
    EXPECT_LT (gain, 1.0f) << "the release never quite gets back to 1";
}
