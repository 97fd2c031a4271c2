#include "dsp/ReverbTank.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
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
// gliding settings, freeze, a clear and a new rate, at any block size. Above 44.1 kHz the framework is given the
// damping the tank moves its pole to, and the two agree to within rounding.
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
        const auto highRate = c.sampleRate > 44100.0;
        const auto matched = [&] (juce::Reverb::Parameters p)
        {
            p.damping = ReverbTank::dampingAtRate (p.damping * 0.4f, c.sampleRate) / 0.4f;
            return p;
        };
        auto both = [&] (auto&& action) { action (reference); action (tank); };
        const auto setBoth = [&] (const juce::Reverb::Parameters& p)
        {
            reference.setParameters (matched (p));
            tank.setParameters (p);
        };

        // The first settings glide in from the framework's defaults, as they do in the instrument.
        reference.setParameters (matched (juce::Reverb::Parameters()));
        both ([&] (auto& r) { r.setSampleRate (c.sampleRate); });
        setBoth (settings (0.6f, 0.5f, 0.3f, 0.7f, 1.0f, 0.0f));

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
                setBoth (settings (0.95f, 0.1f, 1.0f, 0.0f, 0.4f, 0.0f));
            if (crossed (45000))
                setBoth (settings (0.95f, 0.1f, 1.0f, 0.0f, 0.4f, 1.0f));
            if (crossed (60000))
                setBoth (settings (0.2f, 0.9f, 0.5f, 0.5f, 0.0f, 0.0f));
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

            // Above 44.1 kHz the framework's damping goes through a division and its own scaling, which may land a
            // last place away from the tank's pole: there the two agree to within rounding.
            const auto same = [&] (float x, float y) { return highRate ? std::abs (x - y) <= 1.0e-5f : sameBits (x, y); };
            for (size_t i = at; i < at + (size_t) n; ++i)
                if (! same (expected[i], actual[i]) || (c.stereo && ! same (expectedRight[i], actualRight[i])))
                    ++mismatches;
        }

        EXPECT_EQ (mismatches, 0);
        EXPECT_EQ (tank.getParameters().roomSize, reference.getParameters().roomSize);
    }
}

// Above 44.1 kHz the combs' tails keep the top they have at 44.1 kHz: what a comb returns over all its passes, in
// every third octave from 6.3 to 18 kHz, 10 log 1 / (1 - f^2 |H|^2) with f its feedback and H one pass through its
// damping, stays within 1 dB of it at any room size and damping. The pole left where it is gives up to 3.3 dB more.
TEST (ReverbTank, DampingKeepsTheTopOfTheTailAtEveryRate)
{
    const auto tailDb = [] (float pole, double rate, double hz, double feedback)
    {
        const auto w = 2.0 * 3.141592653589793 * hz / rate;
        const auto p = static_cast<double> (pole);
        const auto pass = (1.0 - p) * (1.0 - p) / (1.0 - 2.0 * p * std::cos (w) + p * p);
        return -10.0 * std::log10 (1.0 - feedback * feedback * pass);
    };

    for (const float damping : { 0.0f, 0.1f, 0.5f, 0.9f, 1.0f })
    {
        const auto pole = damping * 0.4f;
        EXPECT_EQ (ReverbTank::dampingAtRate (pole, 44100.0), pole);
        EXPECT_EQ (ReverbTank::dampingAtRate (pole, 22050.0), pole);
        for (const double rate : { 48000.0, 88200.0, 96000.0, 192000.0 })
        {
            const auto moved = ReverbTank::dampingAtRate (pole, rate);
            EXPECT_GE (moved, pole);
            EXPECT_LT (moved, 1.0f);
            for (const double room : { 0.0, 0.5, 1.0 })
                for (const double hz : { 6300.0, 8000.0, 10000.0, 12500.0, 16000.0, 18000.0 })
                    EXPECT_NEAR (tailDb (moved, rate, hz, 0.7 + 0.28 * room), tailDb (pole, 44100.0, hz, 0.7 + 0.28 * room), 1.0)
                        << "damping " << damping << ", room " << room << " at " << rate << " Hz, " << hz << " Hz";
        }
    }
}
