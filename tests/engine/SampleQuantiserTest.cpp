#include "engine/SampleQuantiser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace
{
using Dither = SampleQuantiser::Dither;

std::vector<int32_t> quantise (SampleQuantiser& quantiser, const std::vector<float>& in, int channel = 0)
{
    std::vector<int32_t> out (in.size());
    quantiser.quantise (channel, in.data(), out.data(), (int) in.size());
    return out;
}

// The error of every sample in steps of a 16-bit file, for a signal given in steps.
struct Errors
{
    std::vector<double> signal, error;

    Errors (Dither dither, int numSamples, double (*wave) (int))
    {
        SampleQuantiser quantiser (16, dither, 1, 2024);
        std::vector<float> in ((size_t) numSamples);
        for (int i = 0; i < numSamples; ++i)
            in[(size_t) i] = (float) (wave (i) / 32768.0);
        const auto out = quantise (quantiser, in);
        for (int i = 0; i < numSamples; ++i)
        {
            const auto wanted = (double) in[(size_t) i] * 32768.0;
            signal.push_back (wanted);
            error.push_back ((double) (out[(size_t) i] >> 16) - wanted);
        }
    }

    double mean() const
    {
        double sum = 0.0;
        for (auto e : error)
            sum += e;
        return sum / (double) error.size();
    }

    double power() const
    {
        double sum = 0.0;
        for (auto e : error)
            sum += e * e;
        return sum / (double) error.size();
    }

    // The error's power at a frequency (Hz at 44.1 kHz), averaged over Hann-windowed stretches of 1024 samples.
    double powerAt (double hz) const
    {
        constexpr int length = 1024;
        double sum = 0.0;
        int stretches = 0;
        for (size_t start = 0; start + length <= error.size(); start += length, ++stretches)
        {
            double re = 0.0, im = 0.0;
            for (int n = 0; n < length; ++n)
            {
                const auto w = 0.5 - 0.5 * std::cos (2.0 * std::numbers::pi * n / length);
                const auto phase = 2.0 * std::numbers::pi * hz * n / 44100.0;
                re += w * error[start + (size_t) n] * std::cos (phase);
                im -= w * error[start + (size_t) n] * std::sin (phase);
            }
            sum += re * re + im * im;
        }
        return sum / stretches;
    }

    double correlationWithSignal() const
    {
        double se = 0.0, ss = 0.0, ee = 0.0;
        for (size_t i = 0; i < error.size(); ++i)
        {
            se += signal[i] * error[i];
            ss += signal[i] * signal[i];
            ee += error[i] * error[i];
        }
        return se / std::sqrt (ss * ee);
    }
};

// A sine of 0.4 steps, slow enough that plain rounding would turn it into a toggle that follows it.
double belowOneStep (int i) { return 0.4 * std::sin (2.0 * std::numbers::pi * 110.0 * i / 44100.0); }
} // namespace

// 24-bit files round to the nearest step: no offset, nothing lost at the edges, full scale clipped, silence kept.
TEST (SampleQuantiser, TwentyFourBitsRoundToTheNearestStep)
{
    const double step = 1.0 / 8388608.0;
    const struct
    {
        float in;
        int32_t expected; // in steps
    } cases[] = {
        { 0.0f, 0 },
        { (float) (0.49 * step), 0 },
        { (float) (0.51 * step), 1 },
        { (float) (-0.49 * step), 0 },
        { (float) (-0.51 * step), -1 },
        { (float) (1000.4 * step), 1000 },
        { (float) (-1000.6 * step), -1001 },
        { 1.0f, 8388607 },
        { 1.5f, 8388607 },
        { -1.0f, -8388608 },
        { -7.0f, -8388608 },
        { std::numeric_limits<float>::quiet_NaN(), 0 },
        { std::numeric_limits<float>::infinity(), 0 },
    };

    SampleQuantiser quantiser (24, Dither::none, 1, 1);
    for (const auto& c : cases)
    {
        const auto out = quantise (quantiser, { c.in });
        EXPECT_EQ (out[0] % 256, 0) << "the sample sits in the top 24 bits";
        EXPECT_EQ (out[0] / 256, c.expected) << c.in;
    }
}

// Triangular dither at 16 bits: the error has no offset, is as loud as rounding's and the dither's together (1/12 +
// 1/6 of a step squared) and does not follow a signal below one step; exact zeros stay exactly zero.
TEST (SampleQuantiser, SixteenBitsDitherAnErrorWithoutOffsetOrTrace)
{
    const Errors dithered (Dither::triangular, 1 << 18, belowOneStep);
    EXPECT_NEAR (dithered.mean(), 0.0, 0.01);
    EXPECT_NEAR (dithered.power(), 0.25, 0.01);
    EXPECT_LT (std::abs (dithered.correlationWithSignal()), 0.02);

    // Rounding alone makes the error the signal itself, turned over: what the dither is there to break up.
    const Errors rounded (Dither::none, 1 << 18, belowOneStep);
    EXPECT_LT (rounded.correlationWithSignal(), -0.99);

    const Errors silence (Dither::triangular, 4096, [] (int) { return 0.0; });
    for (auto e : silence.error)
        ASSERT_EQ (e, 0.0) << "silence must stay digital silence";
}

// Shaping moves the error out of the low and middle range into the top octave; the offset stays away.
TEST (SampleQuantiser, ShapedDitherMovesTheErrorUpTheSpectrum)
{
    const Errors white (Dither::triangular, 1 << 17, belowOneStep);
    const Errors shaped (Dither::shaped, 1 << 17, belowOneStep);

    EXPECT_NEAR (shaped.mean(), 0.0, 0.01);
    for (const auto hz : { 1000.0, 3000.0, 5000.0 })
        EXPECT_LT (10.0 * std::log10 (shaped.powerAt (hz) / white.powerAt (hz)), -10.0) << hz << " Hz";
    EXPECT_GT (10.0 * std::log10 (shaped.powerAt (18000.0) / white.powerAt (18000.0)), 6.0);
}

// The same seed gives the same file; the channels have dither of their own.
TEST (SampleQuantiser, DitherIsTheSameForTheSameSeedAndDiffersByChannel)
{
    const std::vector<float> in (256, 0.25f / 32768.0f);
    SampleQuantiser a (16, Dither::triangular, 2, 7), b (16, Dither::triangular, 2, 7);
    const auto left = quantise (a, in, 0);
    EXPECT_EQ (left, quantise (b, in, 0));
    EXPECT_NE (left, quantise (a, in, 1));
}
