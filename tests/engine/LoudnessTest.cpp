#include "support/Loudness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
// A sine of the given peak level in dBFS on each channel that has a level (nullopt-like: -inf leaves it silent).
juce::AudioBuffer<float> sine (double sampleRate, double hz, double seconds, double leftDb, double rightDb,
                               double phase = 0.0)
{
    juce::AudioBuffer<float> audio (2, (int) std::lround (seconds * sampleRate));
    const double levels[] = { leftDb, rightDb };
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (c, i, (float) (std::pow (10.0, levels[c] / 20.0)
                                            * std::sin (2.0 * std::numbers::pi * hz * i / sampleRate + phase)));
    return audio;
}
} // namespace

// The reference levels: a full-scale 997 Hz sine in one channel reads -3.01 LUFS, in both 0, and the meter reads the
// same at every rate.
TEST (Loudness, SinesReadTheirReferenceLevels)
{
    struct Case
    {
        double rate, hz, leftDb, rightDb, lufs;
    };
    const Case cases[] = {
        { 48000.0, 997.0, 0.0, -300.0, -3.01 },
        { 48000.0, 997.0, 0.0, 0.0, 0.0 },
        { 44100.0, 997.0, -20.0, -20.0, -20.0 },
        { 96000.0, 997.0, -23.0, -23.0, -23.0 },
        // The head's shelf lifts the top by about 4 dB, the high-pass takes the lowest bass away.
        { 48000.0, 10000.0, -20.0, -20.0, -16.7 },
        { 48000.0, 20.0, -20.0, -20.0, -34.0 },
    };

    for (const auto& c : cases)
    {
        const auto measured = Loudness::integrated (sine (c.rate, c.hz, 5.0, c.leftDb, c.rightDb), c.rate);
        const auto tolerance = c.hz == 997.0 ? 0.05 : 0.3;
        EXPECT_NEAR (measured, c.lufs, tolerance) << c.hz << " Hz at " << c.rate << " Hz, " << c.leftDb << " / " << c.rightDb << " dB";
    }
}

// Silence and a quiet stretch more than 10 LU under the rest do not pull the level down; a loud part counts in full.
TEST (Loudness, GatesLeaveOutSilenceAndQuietStretches)
{
    constexpr double rate = 48000.0;
    const auto loud = sine (rate, 997.0, 4.0, -20.0, -20.0);
    const auto quiet = sine (rate, 997.0, 4.0, -45.0, -45.0);
    const auto nearby = sine (rate, 997.0, 4.0, -26.0, -26.0);

    const auto joined = [] (std::initializer_list<const juce::AudioBuffer<float>*> parts)
    {
        int length = 0;
        for (const auto* p : parts)
            length += p->getNumSamples();
        juce::AudioBuffer<float> all (2, length);
        all.clear();
        int at = 0;
        for (const auto* p : parts)
        {
            for (int c = 0; c < 2; ++c)
                all.copyFrom (c, at, *p, c, 0, p->getNumSamples());
            at += p->getNumSamples();
        }
        return all;
    };

    juce::AudioBuffer<float> silence (2, (int) (4 * rate));
    silence.clear();

    // The three blocks that straddle the end of the loud part hold three quarters, a half and a quarter of it: 38.5
    // blocks' worth over 40 blocks, 0.17 dB under the loud part alone.
    EXPECT_NEAR (Loudness::integrated (joined ({ &loud, &silence }), rate), -20.17, 0.02);
    EXPECT_NEAR (Loudness::integrated (joined ({ &loud, &quiet }), rate), -20.17, 0.02);

    // -26 is within 10 LU of the ungated level, so both count: the mean of the two powers, -22.04 LUFS.
    EXPECT_NEAR (Loudness::integrated (joined ({ &loud, &nearby }), rate), -22.04, 0.05);
    EXPECT_TRUE (std::isinf (Loudness::integrated (silence, rate)));
}

// A sine at a quarter of the rate, sampled 45 degrees off its peaks, shows samples of 0.707 but peaks at 1. It fades
// in and out, as a sine cut off abruptly would ring past 1 at its ends.
TEST (Loudness, TruePeakFindsThePeakBetweenSamples)
{
    auto audio = sine (48000.0, 12000.0, 1.0, 0.0, -300.0, std::numbers::pi / 4.0);
    audio.applyGainRamp (0, 0, 480, 0.0f, 1.0f);
    audio.applyGainRamp (0, audio.getNumSamples() - 480, 480, 1.0f, 0.0f);
    EXPECT_NEAR (audio.getMagnitude (0, 0, audio.getNumSamples()), 0.7071f, 1.0e-3f);
    EXPECT_NEAR (Loudness::truePeak (audio), 1.0f, 0.002f);

    const auto low = sine (48000.0, 100.0, 1.0, -6.0, -6.0);
    EXPECT_NEAR (Loudness::truePeak (low), 0.5012f, 1.0e-3f);
}
