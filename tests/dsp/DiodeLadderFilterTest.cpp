#include "dsp/DiodeLadderFilter.h"
#include "dsp/PolyBLEPOscillator.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
DiodeLadderFilter preparedFilter (double rate, float cutoff, float resonance, float drive = 1.0f)
{
    DiodeLadderFilter filter;
    filter.prepare (rate, 512);
    filter.setCutoff (cutoff);
    filter.setResonance (resonance);
    filter.setDrive (drive);
    return filter;
}

float settle (DiodeLadderFilter& filter, float input, int samples)
{
    float out = 0.0f;
    for (int i = 0; i < samples; ++i)
        out = filter.process (input);
    return out;
}
} // namespace

TEST (DiodeLadderFilter, CutoffIsHeldBetween20HzAnd045TimesTheRate)
{
    struct Case { double rate; float in, stored; };
    const Case cases[] = {
        { 44100.0, 10.0f, 20.0f },    { 44100.0, -5.0f, 20.0f }, { 44100.0, 30000.0f, 19845.0f },
        { 96000.0, 50000.0f, 43200.0f }, { 44100.0, 440.0f, 440.0f },
    };
    for (const auto& c : cases)
    {
        DiodeLadderFilter filter;
        filter.prepare (c.rate, 512);
        filter.setCutoff (c.in);
        EXPECT_FLOAT_EQ (filter.getCutoff(), c.stored) << c.in << " Hz at " << c.rate << " Hz";
    }
}

TEST (DiodeLadderFilter, ResonanceIsClampedToUnitRangeAndDriveNeverAttenuates)
{
    DiodeLadderFilter filter;
    struct Case { float in, stored; };
    for (const auto c : { Case { 2.0f, 1.0f }, Case { -0.5f, 0.0f }, Case { 0.4f, 0.4f } })
    {
        filter.setResonance (c.in);
        EXPECT_FLOAT_EQ (filter.getResonance(), c.stored) << "resonance " << c.in;
    }
    for (const auto c : { Case { 0.5f, 1.0f }, Case { -3.0f, 1.0f }, Case { 7.5f, 7.5f } })
    {
        filter.setDrive (c.in);
        EXPECT_FLOAT_EQ (filter.getDrive(), c.stored) << "drive " << c.in;
    }
}

TEST (DiodeLadderFilter, DirectCurrentGainWithoutResonanceIsTheInputSaturator)
{
    auto filter = preparedFilter (44100.0, 1000.0f, 0.0f);
    // Four unity-gain stages after the tanh: tanh(0.5).
    EXPECT_NEAR (settle (filter, 0.5f, 20000), std::tanh (0.5f), 1e-5f);
    EXPECT_NEAR (std::tanh (0.5f), 0.4621f, 1e-4f);
}

TEST (DiodeLadderFilter, DirectCurrentGainAtFullResonanceIsTheCompensatedLoopGain)
{
    auto filter = preparedFilter (44100.0, 1000.0f, 1.0f);
    const float c = 0.001f; // small enough for tanh to be linear
    // Input boost 1 + 3.95 / 2 = 2.975 over a loop of 1 + 3.95 = 4.95.
    const float expected = c * 2.975f / 4.95f;
    EXPECT_NEAR (settle (filter, c, 50000), expected, expected * 1e-3f);
}

TEST (DiodeLadderFilter, SilenceStaysSilentAfterReset)
{
    auto filter = preparedFilter (44100.0, 5000.0f, 1.0f, 10.0f);
    settle (filter, 0.9f, 100);
    filter.reset();
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ (filter.process (0.0f), 0.0f) << "sample " << i;
    EXPECT_FLOAT_EQ (filter.getCutoff(), 5000.0f) << "reset keeps the settings";
    EXPECT_FLOAT_EQ (filter.getResonance(), 1.0f);
    EXPECT_FLOAT_EQ (filter.getDrive(), 10.0f);
}

// A loud driven saw, then silence: whatever the resonance and cutoff, the ringing must die away. At full
// resonance the loop poles sit about 0.0031 x 2 pi x cutoff inside stability, a decay time constant near
// 51 / cutoff seconds, so falling from 1 to 1e-6 (14 time constants) takes up to 720 / cutoff seconds.
TEST (DiodeLadderFilter, RingingDecaysToSilenceAtEveryResonanceWithoutSelfOscillation)
{
    const juce::ScopedNoDenormals noDenormals; // as on the audio thread
    constexpr double rate = 44100.0;

    for (const float cutoff : { 60.0f, 500.0f, 3000.0f, 19845.0f })
    {
        for (const float resonance : { 0.0f, 0.25f, 0.5f, 0.75f, 0.9f, 1.0f })
        {
            auto filter = preparedFilter (rate, cutoff, resonance, 10.0f);
            PolyBLEPOscillator osc;
            osc.prepare (rate, 512);
            osc.setFrequency (110.0f);
            for (int i = 0; i < 4410; ++i)
                filter.process (4.0f * osc.process());

            const int silence = (int) (rate * (1.0 + 800.0 / cutoff));
            const int window = 4410;
            float tail = 0.0f;
            for (int i = 0; i < silence; ++i)
            {
                const float out = filter.process (0.0f);
                ASSERT_TRUE (std::isfinite (out));
                if (i >= silence - window)
                    tail = std::max (tail, std::abs (out));
            }
            EXPECT_LT (tail, 1e-6f) << "peak in the last 0.1 s of " << silence << " silent samples, cutoff "
                                    << cutoff << " Hz, resonance " << resonance;
        }
    }
}

TEST (DiodeLadderFilter, FullResonanceRingsAtTheCutoffBeforeItDies)
{
    // An impulse into a near-critical ladder rings audibly rather than dying at once.
    auto filter = preparedFilter (44100.0, 1000.0f, 1.0f);
    filter.process (1.0f);
    float later = 0.0f;
    for (int i = 0; i < 441; ++i)
    {
        const float out = filter.process (0.0f);
        if (i > 220)
            later = std::max (later, std::abs (out));
    }
    EXPECT_GT (later, 1e-3f) << "still ringing 5 ms after the impulse";
}
