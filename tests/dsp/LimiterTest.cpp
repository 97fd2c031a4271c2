#include "dsp/Limiter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <utility>
#include <vector>

namespace
{
// The ceiling the mixer gives the master limiter: -0.3 dBFS.
const float masterCeiling = std::pow (10.0f, -0.015f);

// The gain aims 0.05 dB under the ceiling, for what a 4x estimate can miss of a true peak.
constexpr float headroom = 0.99426f;

juce::AudioBuffer<float> constantStereo (int numSamples, float left, float right)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), left, numSamples);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (1), right, numSamples);
    return buffer;
}

// Processes one sample at a time and records the gain after each.
std::vector<float> gainsSampleBySample (Limiter& limiter, juce::AudioBuffer<float>& buffer)
{
    std::vector<float> gains;
    juce::AudioBuffer<float> one (2, 1);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        for (int c = 0; c < 2; ++c)
            one.setSample (c, 0, buffer.getSample (c, i));
        limiter.process (one);
        for (int c = 0; c < 2; ++c)
            buffer.setSample (c, i, one.getSample (c, 0));
        gains.push_back (limiter.getGain());
    }
    return gains;
}
} // namespace

TEST (Limiter, LookaheadIsTheRampOfOnePointFiveMillisecondsAndTheInterpolationsReach)
{
    struct Case
    {
        double sampleRate;
        int ramp, lookahead;
    };

    // 44100 * 0.0015 = 66.15, truncated; 500 Hz would give 0.75, raised to one sample. The output lags by the ramp
    // less one, plus the 8 samples the interpolation looks ahead.
    const Case cases[] = { { 44100.0, 66, 73 }, { 48000.0, 72, 79 }, { 96000.0, 144, 151 }, { 22050.0, 33, 40 }, { 500.0, 1, 8 } };

    for (const auto& c : cases)
    {
        Limiter limiter;
        limiter.prepare (c.sampleRate, 512);
        EXPECT_EQ (limiter.getRampLength(), c.ramp) << "at " << c.sampleRate << " Hz";
        EXPECT_EQ (limiter.getLookahead(), c.lookahead) << "at " << c.sampleRate << " Hz";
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

    // Peaks of 0.95 (slow sines starting from 0, so between the samples too) stay under the ceiling: the output is
    // the input 73 samples later, bit for bit.
    const int length = 2000;
    juce::AudioBuffer<float> input (2, length);
    for (int i = 0; i < length; ++i)
    {
        input.setSample (0, i, 0.95f * std::sin (0.05f * static_cast<float> (i)));
        input.setSample (1, i, 0.95f * std::sin (0.031f * static_cast<float> (i)));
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
            const auto expected = i < 73 ? 0.0f : input.getSample (channel, i - 73);
            ASSERT_EQ (output.getSample (channel, i), expected) << "channel " << channel << ", sample " << i;
        }

    EXPECT_EQ (limiter.getGain(), 1.0f);
}

TEST (Limiter, StepToTwoNeverExceedsTheCeilingAndSettlesJustUnderIt)
{
    for (const float threshold : { masterCeiling, 1.0f })
    {
        Limiter limiter;
        limiter.prepare (44100.0, 512);
        limiter.setThreshold (threshold);

        // Long enough for the release to settle after the step's own overshoot between samples.
        auto buffer = constantStereo (80000, 2.0f, 2.0f);
        juce::FloatVectorOperations::clear (buffer.getWritePointer (0), 100);
        juce::FloatVectorOperations::clear (buffer.getWritePointer (1), 100);

        limiter.process (buffer);

        // The release comes up from under the overshoot's request in steps that float arithmetic stops taking about
        // 1e-4 short of the target (-0.001 dB).
        EXPECT_LE (buffer.getMagnitude (0, buffer.getNumSamples()), threshold * headroom) << "threshold " << threshold;
        EXPECT_NEAR (limiter.getGain(), threshold * headroom / 2.0f, 2.0e-4f) << "threshold " << threshold;
        EXPECT_NEAR (buffer.getSample (0, 79999), threshold * headroom, 4.0e-4f);
        EXPECT_NEAR (buffer.getSample (1, 79999), threshold * headroom, 4.0e-4f);
    }
}

TEST (Limiter, GainRampsStraightDownAheadOfAPeakAndReachesItsRequestWhenThePeakLeaves)
{
    Limiter limiter;
    limiter.prepare (44100.0, 512);
    limiter.setThreshold (1.0f);

    // An isolated 2.0 spike at sample 200 asks for a gain of (1 x headroom) / 2; the way up to it between samples
    // 199 and 200 (1.8 at three quarters) already asks a little at 199. Sample 199 is judged 8 samples later, at 207,
    // and the spike leaves the line at 273: the gain falls along a straight line over the 66 samples up to it, and
    // the spike comes out right at the aim, not clipped.
    juce::AudioBuffer<float> buffer (2, 400);
    buffer.clear();
    buffer.setSample (0, 200, 2.0f);
    buffer.setSample (1, 200, -2.0f);
    const auto gains = gainsSampleBySample (limiter, buffer);

    const auto request = headroom / 2.0f;
    EXPECT_EQ (gains[206], 1.0f) << "nothing before the judgement of sample 199";
    EXPECT_LT (gains[207], 1.0f);
    for (int i = 208; i <= 272; ++i)
        EXPECT_NEAR (gains[(size_t) i - 1] - gains[(size_t) i], (1.0f - request) / 66.0f, 1e-5f) << "sample " << i;
    EXPECT_NEAR (gains[273], request, 1e-6f);
    EXPECT_NEAR (buffer.getSample (0, 273), headroom, 1e-6f);
    EXPECT_NEAR (buffer.getSample (1, 273), -headroom, 1e-6f);
}

TEST (Limiter, HoldsUntilThePeakHasLeftThenReleasesWithAnEightyMillisecondConstant)
{
    Limiter limiter;
    limiter.prepare (44100.0, 512);
    limiter.setThreshold (1.0f);

    // The 2.0 spike of the ramp test: the gain comes down to its request as the spike leaves the line at 273 and
    // never rises before that; then the request has left the hold, and the gain recovers with the 80 ms release
    // (1 - gain shrinks by e^-1 per 3528 samples, the ramp's average lagging half its 66 samples).
    juce::AudioBuffer<float> buffer (2, 5000);
    buffer.clear();
    buffer.setSample (0, 200, 2.0f);
    buffer.setSample (1, 200, 2.0f);
    const auto gains = gainsSampleBySample (limiter, buffer);

    const auto request = headroom / 2.0f;
    for (int i = 208; i <= 273; ++i)
        ASSERT_LE (gains[(size_t) i], gains[(size_t) i - 1]) << "sample " << i << " should still fall or hold";
    EXPECT_NEAR (gains[273], request, 1e-6f);
    EXPECT_GT (gains[300], gains[273]) << "released";

    const auto remaining = 1.0f - gains[274 + 33 + 3528];
    EXPECT_NEAR (remaining / (1.0f - request), std::exp (-1.0f), 0.01f);
}

// A sine a quarter of the rate with its samples at 45 degrees: every sample is 0.707 of the peak, so a sample-peak
// limiter lets a 1.2 peak through untouched (+1.6 dB over a 0 dBFS ceiling). Here the peak between the samples is
// found, and the settled gain brings it just under the ceiling. Likewise a 5 kHz sine at an awkward phase.
TEST (Limiter, PeaksBetweenSamplesAreHeldUnderTheCeiling)
{
    struct Case { double hz, phase; };
    for (const auto c : { Case { 11025.0, 0.25 * std::numbers::pi }, Case { 5000.0, 0.3 }, Case { 1000.0, 1.0 } })
    {
        Limiter limiter;
        limiter.prepare (44100.0, 512);
        limiter.setThreshold (1.0f);
        juce::AudioBuffer<float> buffer (2, 8192);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, (float) (1.2 * std::sin (2.0 * std::numbers::pi * c.hz * i / 44100.0 + c.phase)));
        limiter.process (buffer);

        const auto truePeakOut = 1.2f * limiter.getGain(); // the gain has settled on a steady sine
        EXPECT_LE (truePeakOut, 1.0f) << c.hz << " Hz";
        EXPECT_GT (truePeakOut, 0.98f) << c.hz << " Hz: limited just enough";
    }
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

    const auto loudest = buffer.getMagnitude (0, 0, buffer.getNumSamples());
    EXPECT_LE (loudest, masterCeiling * headroom);
    EXPECT_GT (loudest, 0.9f) << "the signal is limited, not silenced";
    EXPECT_EQ (buffer.getSample (0, 78), 0.0f) << "79 samples of look-ahead at 48 kHz";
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
    EXPECT_EQ (limiter.getLookahead(), 73);

    auto quiet = constantStereo (73, 0.5f, 0.5f);
    limiter.process (quiet);
    EXPECT_EQ (quiet.getSample (0, 72), 0.0f) << "nothing of the loud block is left in the line";
    EXPECT_EQ (limiter.getGain(), 1.0f);
}

// The limiter written out plainly, brute force where the class keeps running stores: the interpolation from the
// full history of both channels, the hold as the minimum of the last rampLength requests, the average as a fresh sum.
struct PlainLimiter
{
    float threshold;
    float releaseCoefficient;
    int rampLength;
    std::vector<float> left, right;       // every sample so far
    std::vector<float> requests, releasedValues;
    float previousInterval = 0.0f, released = 1.0f;

    std::pair<float, float> process (float xl, float xr)
    {
        left.push_back (xl);
        right.push_back (xr);
        const auto n = (int) left.size() - 1;
        const auto at = [] (const std::vector<float>& x, int i) { return i >= 0 ? x[(size_t) i] : 0.0f; };

        auto after = std::max (std::abs (at (left, n - 8)), std::abs (at (right, n - 8)));
        for (const auto& phase : Limiter::interpolationTaps())
            for (const auto* x : { &left, &right })
            {
                float value = 0.0f;
                for (int i = 0; i < 16; ++i)
                    value += phase[(size_t) i] * at (*x, n - 15 + i);
                after = std::max (after, std::abs (value));
            }
        const auto peak = std::max (previousInterval, after);
        previousInterval = after;
        const auto aim = threshold * headroom;
        requests.push_back (peak > aim ? aim / peak : 1.0f);

        float held = 1.0f;
        for (int i = std::max (0, (int) requests.size() - rampLength); i < (int) requests.size(); ++i)
            held = std::min (held, requests[(size_t) i]);
        released = held < released ? held : (held - released) * releaseCoefficient + released;
        releasedValues.push_back (released);

        double sum = 0.0;
        for (int i = (int) releasedValues.size() - rampLength; i < (int) releasedValues.size(); ++i)
            sum += i >= 0 ? (double) releasedValues[(size_t) i] : 1.0;
        const auto gain = (float) (sum / rampLength);
        const auto lookahead = rampLength - 1 + 8;
        const auto limit = [&] (float x) { return std::min (std::max (gain * x, -threshold), threshold); };
        return { limit (at (left, n - lookahead)), limit (at (right, n - lookahead)) };
    }
};

TEST (Limiter, MatchesThePlainLimiterToTheBitAcrossLongSilences)
{
    // Every 60000 samples a loud burst, then noise under the ceiling long enough for the release to settle, then
    // silence: the settled stretches where nothing asks for less gain and the silence are skipped, and the limiter
    // must come out of them exactly where the plain loop does, at any rate and block size, in mono and stereo, with
    // the interpolation in eight-wide registers (where the processor has them) and in four-wide ones.
    struct Case
    {
        double sampleRate;
        bool stereo;
        bool wide;
    };

    for (const auto& c : { Case { 44100.0, false, true }, Case { 44100.0, true, true }, Case { 22050.0, true, true },
                           Case { 96000.0, true, true }, Case { 44100.0, true, false }, Case { 22050.0, false, false } })
    {
        SCOPED_TRACE (testing::Message() << c.sampleRate << " Hz, " << (c.stereo ? "stereo" : "mono") << (c.wide ? "" : ", four-wide"));

        Limiter limiter;
        limiter.useWideInterpolation (c.wide);
        limiter.prepare (c.sampleRate, 512);
        limiter.setThreshold (masterCeiling);
        PlainLimiter plain { masterCeiling, limiter.getReleaseCoefficient(), limiter.getRampLength(), {}, {}, {}, {} };

        juce::Random random (3);
        const int blocks[] = { 512, 7, 300, 1, 4096, 64 };
        const int channels = c.stereo ? 2 : 1;
        int at = 0;
        for (int block = 0; at < 150000; ++block)
        {
            const int n = blocks[block % 6];
            juce::AudioBuffer<float> buffer (channels, n);
            std::vector<std::pair<float, float>> expected;
            for (int i = 0; i < n; ++i, ++at)
            {
                const auto phase = at % 60000;
                const auto level = phase < 1500 ? 6.0f : 1.0f;
                const auto next = [&] { return phase < 45000 ? (random.nextFloat() - 0.5f) * level : 0.0f; };
                const auto xl = next();
                const auto xr = c.stereo ? next() : xl;
                buffer.setSample (0, i, xl);
                if (c.stereo)
                    buffer.setSample (1, i, xr);
                expected.push_back (plain.process (xl, xr));
            }

            limiter.process (buffer);
            for (int i = 0; i < n; ++i)
            {
                ASSERT_EQ (std::bit_cast<uint32_t> (buffer.getSample (0, i)), std::bit_cast<uint32_t> (expected[(size_t) i].first))
                    << "left, sample " << at - n + i;
                if (c.stereo)
                {
                    ASSERT_EQ (std::bit_cast<uint32_t> (buffer.getSample (1, i)), std::bit_cast<uint32_t> (expected[(size_t) i].second))
                        << "right, sample " << at - n + i;
                }
            }
        }
        EXPECT_LT (limiter.getGain(), 1.0f) << "the release never quite gets back to 1";
    }
}
