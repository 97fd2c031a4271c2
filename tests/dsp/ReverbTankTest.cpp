#include "dsp/ReverbTank.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

namespace
{
// Bursts of noise, silence in which the tails ring down to the denormal range, and tiny values.
std::vector<float> testSignal (int numSamples, uint32_t seed)
{
    std::vector<float> signal ((size_t) numSamples);
    juce::Random random ((juce::int64) seed);
    for (size_t i = 0; i < signal.size(); ++i)
    {
        const auto phase = i % 30000;
        signal[i] = phase < 3000 ? random.nextFloat() * 2.0f - 1.0f : (phase > 29000 ? 1.0e-38f * (float) (i % 7) : 0.0f);
    }
    return signal;
}

juce::Reverb::Parameters settings (float room, float damping, float wet, float dry, float width, float freeze)
{
    juce::Reverb::Parameters p;
    p.roomSize = room;
    p.damping = damping;
    p.wetLevel = wet;
    p.dryLevel = dry;
    p.width = width;
    p.freezeMode = freeze;
    return p;
}

bool sameBits (float a, float b) { return std::bit_cast<uint32_t> (a) == std::bit_cast<uint32_t> (b); }
} // namespace

// The tank must play exactly what the framework's reverberator plays, sample for sample and bit for bit, through
// gliding settings, freeze, a clear and a new rate, at any block size.
TEST (ReverbTank, IsTheFrameworksReverberatorBitForBit)
{
    struct Case
    {
        double sampleRate;
        int blockSize;
        bool stereo;
    };

    const Case cases[] = {
        { 44100.0, 512, true }, { 44100.0, 1, true }, { 48000.0, 7, true },   { 22050.0, 4096, true },
        { 96000.0, 333, true }, { 192000.0, 64, true }, { 44100.0, 100, false }, { 96000.0, 4096, false },
    };

    const auto total = 120000;
    const auto left = testSignal (total, 1);
    const auto right = testSignal (total, 2);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.sampleRate << " Hz, blocks of " << c.blockSize << (c.stereo ? ", stereo" : ", mono"));

        juce::Reverb reference;
        ReverbTank tank;
        auto both = [&] (auto&& action) { action (reference); action (tank); };

        // The first settings glide in from the framework's defaults, as they do in the instrument.
        both ([&] (auto& r) { r.setSampleRate (c.sampleRate); });
        both ([&] (auto& r) { r.setParameters (settings (0.6f, 0.5f, 0.3f, 0.7f, 1.0f, 0.0f)); });

        auto expected = left, expectedRight = right, actual = left, actualRight = right;

        int mismatches = 0;
        for (int start = 0; start < total; start += c.blockSize)
        {
            const auto n = std::min (c.blockSize, total - start);
            const auto at = (size_t) start;

            // Settings change mid-stream, freeze comes and goes, the loops are cleared, the rate is set again.
            const auto previousBlock = start - c.blockSize;
            auto crossed = [&] (int mark) { return previousBlock < mark && start >= mark; };
            if (crossed (20000))
                both ([&] (auto& r) { r.setParameters (settings (0.95f, 0.1f, 1.0f, 0.0f, 0.4f, 0.0f)); });
            if (crossed (45000))
                both ([&] (auto& r) { r.setParameters (settings (0.95f, 0.1f, 1.0f, 0.0f, 0.4f, 1.0f)); });
            if (crossed (60000))
                both ([&] (auto& r) { r.setParameters (settings (0.2f, 0.9f, 0.5f, 0.5f, 0.0f, 0.0f)); });
            if (crossed (75000))
                both ([&] (auto& r) { r.reset(); });
            if (crossed (90000))
                both ([&] (auto& r) { r.setSampleRate (c.sampleRate); });

            if (c.stereo)
            {
                reference.processStereo (expected.data() + at, expectedRight.data() + at, n);
                tank.processStereo (actual.data() + at, actualRight.data() + at, n);
            }
            else
            {
                reference.processMono (expected.data() + at, n);
                tank.processMono (actual.data() + at, n);
            }

            for (size_t i = at; i < at + (size_t) n; ++i)
                if (! sameBits (expected[i], actual[i]) || (c.stereo && ! sameBits (expectedRight[i], actualRight[i])))
                    ++mismatches;
        }

        EXPECT_EQ (mismatches, 0);
        EXPECT_EQ (tank.getParameters().roomSize, reference.getParameters().roomSize);
    }
}
