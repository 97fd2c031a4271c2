#include "dsp/Distortion.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
// Runs one sample through a one-channel buffer.
float shapeOne (Distortion& distortion, float input)
{
    juce::AudioBuffer<float> buffer (1, 1);
    buffer.setSample (0, 0, input);
    distortion.process (buffer);
    return buffer.getSample (0, 0);
}
} // namespace

TEST (Distortion, EachCurveShapesTheDrivenSample)
{
    struct Case
    {
        int mode;
        float drive;
        float input;
        float expected;
        const char* why;
    };

    const Case cases[] = {
        { 0, 1.0f, 0.5f, 0.46211716f, "tanh(0.5)" },
        { 0, 2.0f, 0.25f, 0.46211716f, "drive 2 doubles 0.25 to 0.5 before the curve" },
        { 1, 1.0f, 0.5f, 0.5f, "hard clip passes what is inside [-1, 1]" },
        { 1, 4.0f, 0.5f, 1.0f, "hard clip stops 2.0 at 1" },
        { 1, 4.0f, -0.5f, -1.0f, "and -2.0 at -1" },
        { 2, 1.0f, 0.0f, 0.0f, "soft clip maps 0 to 0" },
        { 2, 1.0f, 0.5f, 0.39346934f, "1 - exp(-0.5)" },
        { 2, 1.0f, -0.5f, -0.39346934f, "exp(-0.5) - 1, the mirror image" },
        { 2, 25.0f, 0.8f, 1.0f - std::exp (-20.0f), "large drive approaches +1" },
        { 2, 25.0f, -0.8f, std::exp (-20.0f) - 1.0f, "and -1" },
        { 3, 1.0f, 0.5f, 1.0f, "sin(0.5 pi): the fold's top" },
        { 3, 1.0f, 0.25f, 0.70710677f, "sin(0.25 pi)" },
        { 3, 4.0f, 0.5f, 0.0f, "sin(2 pi) folds back to 0" },
        { 4, 1.0f, 0.5f, 0.0f, "an unknown curve is silent" },
        { -1, 1.0f, 0.5f, 0.0f, "so is a negative one" },
    };

    for (const auto& c : cases)
    {
        Distortion distortion;
        distortion.setMode (c.mode);
        distortion.setDrive (c.drive);
        distortion.setMix (1.0f);

        EXPECT_NEAR (shapeOne (distortion, c.input), c.expected, 1.0e-6f)
            << "mode " << c.mode << ", drive " << c.drive << ", input " << c.input << ": " << c.why;
    }
}

TEST (Distortion, MixBlendsDryAndShapedSamples)
{
    struct Case
    {
        float mix;
        float expected;
    };

    // Hard clip at drive 4 turns 0.5 into 1.0, so the blend is visible: (1 - mix) * 0.5 + mix * 1.0.
    const Case cases[] = { { 0.0f, 0.5f }, { 0.25f, 0.625f }, { 1.0f, 1.0f } };

    for (const auto& c : cases)
    {
        Distortion distortion;
        distortion.setMode (Distortion::HardClip);
        distortion.setDrive (4.0f);
        distortion.setMix (c.mix);

        EXPECT_FLOAT_EQ (shapeOne (distortion, 0.5f), c.expected) << "mix " << c.mix;
    }
}

TEST (Distortion, ZeroMixLeavesEveryCurveBitExact)
{
    // The synth's insert at rest: whatever the curve and drive, the track must come through untouched.
    for (int mode = 0; mode <= 4; ++mode)
    {
        Distortion distortion;
        distortion.setMode (mode);
        distortion.setDrive (25.0f);
        distortion.setMix (0.0f);

        for (float x : { -0.9f, -0.123f, 0.0f, 0.3333f, 0.77f })
            EXPECT_EQ (shapeOne (distortion, x), x) << "mode " << mode;
    }
}

TEST (Distortion, EveryMixGivesTheBlendOfItsFormulaToTheBit)
{
    // dry x sample + mix x curve (driven sample), for every curve and the mixes the engine uses, down to the sign
    // of a zero and through infinities: however the work is saved, these are the samples that must come out.
    const float inf = std::numeric_limits<float>::infinity();
    const float samples[] = { 0.0f, -0.0f, 1.0e-12f, -1.0e-12f, -0.4f, 0.7f, 3.0e38f, -3.0e38f, inf, -inf };

    for (int mode = 0; mode <= 4; ++mode)
        for (float mix : { 0.0f, 0.25f, 1.0f })
        {
            Distortion distortion;
            distortion.setMode (mode);
            distortion.setDrive (25.0f);
            distortion.setMix (mix);

            for (float x : samples)
            {
                const auto expected = (1.0f - mix) * x + mix * Distortion::shape (x * 25.0f, mode);
                const auto seen = shapeOne (distortion, x);
                EXPECT_EQ (std::bit_cast<uint32_t> (seen), std::bit_cast<uint32_t> (expected))
                    << "mode " << mode << ", mix " << mix << ", sample " << x << ": " << seen << " instead of " << expected;
            }
        }
}

TEST (Distortion, SettersClampSilently)
{
    Distortion distortion;

    distortion.setMix (1.5f);
    EXPECT_EQ (distortion.getMix(), 1.0f);
    distortion.setMix (-0.2f);
    EXPECT_EQ (distortion.getMix(), 0.0f);
    distortion.setDrive (0.3f);
    EXPECT_EQ (distortion.getDrive(), 1.0f);
    distortion.setDrive (25.0f);
    EXPECT_EQ (distortion.getDrive(), 25.0f);
}

TEST (Distortion, HardClipAtFullDriveSquaresASineOnEveryChannel)
{
    Distortion distortion;
    distortion.setMode (Distortion::HardClip);
    distortion.setDrive (25.0f);
    distortion.setMix (1.0f);
    distortion.prepare (44100.0, 512); // starts on the settings

    // Two channels, 100 samples per cycle, amplitude 0.5; the right one inverted.
    juce::AudioBuffer<float> buffer (2, 400);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto s = 0.5f * std::sin (2.0f * 3.1415927f * static_cast<float> (i) / 100.0f);
        buffer.setSample (0, i, s);
        buffer.setSample (1, i, -s);
    }

    distortion.process (buffer);

    // |0.5 sin| * 25 stays below 1 only where |sin| < 0.08, about 5 % of the cycle.
    for (int channel = 0; channel < 2; ++channel)
    {
        int atFullScale = 0;
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto y = buffer.getSample (channel, i);
            ASSERT_LE (std::abs (y), 1.0f);
            atFullScale += std::abs (y) == 1.0f ? 1 : 0;
        }
        EXPECT_GE (atFullScale, 360) << "channel " << channel << ": samples at +-1 out of 400";
    }
}

// A moved drive or mix glides over about 10 ms on every channel alike, instead of stepping at the block's start.
TEST (Distortion, DriveAndMixGlideToANewSetting)
{
    Distortion distortion;
    distortion.setMode (Distortion::Tanh);
    distortion.setDrive (1.0f);
    distortion.setMix (0.0f);
    distortion.prepare (44100.0, 512);

    distortion.setDrive (25.0f);
    distortion.setMix (1.0f);
    juce::AudioBuffer<float> buffer (2, 4410); // 100 ms of a constant 0.1
    for (int channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), 0.1f, buffer.getNumSamples());
    distortion.process (buffer);

    EXPECT_LT (std::abs (buffer.getSample (0, 0) - 0.1f), 0.01f) << "the first sample is still nearly dry";
    for (int i = 1; i < buffer.getNumSamples(); ++i)
    {
        ASSERT_GE (buffer.getSample (0, i), buffer.getSample (0, i - 1)) << "a steady climb, sample " << i;
        ASSERT_EQ (buffer.getSample (1, i), buffer.getSample (0, i)) << "both channels alike, sample " << i;
    }
    EXPECT_NEAR (buffer.getSample (0, 4409), std::tanh (2.5f), 1.0e-3f) << "settled after 100 ms";
}
