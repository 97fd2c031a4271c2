#include "dsp/BandPassResonator.h"
#include "dsp/ClapVoice.h"
#include "dsp/DrumNoise.h"
#include "dsp/MaracasVoice.h"
#include "dsp/RimshotVoice.h"
#include "dsp/SnareVoice.h"
#include "dsp/DrumSynthesis.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <random>

namespace
{
struct ResonatorCase
{
    const char* voice;
    float centre;
    float q;
};

// Every band-pass resonator a drum voice runs, with the damping it uses.
const ResonatorCase bandPasses[] = {
    { "snare", 1000.0f, std::bit_cast<float> (0x3F0CCCCCu) },
    { "clap", 1200.0f, std::bit_cast<float> (0x3F0CCCCCu) },
    { "hat", 10000.0f, std::bit_cast<float> (0x3DCCCCC8u) },
    { "cymbal bright", 8000.0f, 0.3f },
    { "cymbal mid", 3000.0f, 0.5f },
    { "cowbell", 700.0f, 0.4f },
};

// Steady-state gain of a resonator for a sine, in dB.
double sineGainDecibels (float centre, float q, double rate, double hz)
{
    BandPassResonator resonator;
    resonator.setUp (centre, q, rate);
    const auto settle = (int) (rate * 0.2), measure = (int) (rate * 0.2);
    double in = 0.0, out = 0.0;
    for (int i = 0; i < settle + measure; ++i)
    {
        const auto x = (float) std::sin (2.0 * std::numbers::pi * hz * i / rate);
        const auto y = resonator.process (x);
        if (i >= settle)
        {
            in += (double) x * x;
            out += (double) y * y;
        }
    }
    return 10.0 * std::log10 (out / in);
}

} // namespace

// H(s) = w s / (s^2 + w s + q w^2) peaks at 0 dB at sqrt(q) x centre, and falls by the same amounts on either side of
// it at every rate from 44.1 to 192 kHz, and from 22.05 kHz for the snare's and the clap's low peaks: below the peak
// within 0.3 dB of the analog curve, above it up to 18 kHz within 1 dB, where a filter made the usual way (bilinear)
// would close up towards half the rate.
TEST (DrumSynthesis, BandPassResonatorIsTheSameFilterAtEveryRate)
{
    for (const auto& r : bandPasses)
    {
        const auto peak = std::sqrt (r.q) * r.centre;
        const auto analog = [&] (double hz)
        {
            const auto w = 2.0 * std::numbers::pi * r.centre;
            const auto s = std::complex<double> (0.0, 2.0 * std::numbers::pi * hz);
            return 20.0 * std::log10 (std::abs (w * s / (s * s + w * s + (double) r.q * w * w)));
        };
        for (const double rate : { 22050.0, 44100.0, 96000.0, 192000.0 })
        {
            if (rate < 44100.0 && peak > 1000.0f)
                continue;
            EXPECT_NEAR (sineGainDecibels (r.centre, r.q, rate, peak), 0.0, 0.02) << r.voice << " at " << rate << " Hz";
            for (const double hz : { peak / 8.0, peak / 2.0 })
                EXPECT_NEAR (sineGainDecibels (r.centre, r.q, rate, hz), analog (hz), 0.3) << r.voice << " at " << rate << " Hz, " << hz;
            for (const double hz : { 2.0 * peak, 12500.0, 18000.0 })
            {
                if (hz > peak && hz < 0.42 * rate)
                {
                    EXPECT_NEAR (sineGainDecibels (r.centre, r.q, rate, hz), analog (hz), 1.0)
                        << r.voice << " at " << rate << " Hz, " << hz;
                }
            }
        }
    }
}

// A resonator set up again with the same values keeps its coefficients; any one value changed, the filter is the one
// a fresh resonator would be.
TEST (DrumSynthesis, ResonatorSetUpAgainIsTheFilterOfItsLatestValues)
{
    struct Values
    {
        float centre, q;
        double rate;
    };
    const Values first { 1000.0f, 0.3f, 44100.0 };
    for (const auto& latest : { first, Values { 2000.0f, 0.3f, 44100.0 }, Values { 1000.0f, 0.5f, 44100.0 },
                                Values { 1000.0f, 0.3f, 96000.0 } })
    {
        BandPassResonator reused, fresh;
        reused.setUp (first.centre, first.q, first.rate);
        reused.setUp (latest.centre, latest.q, latest.rate);
        fresh.setUp (latest.centre, latest.q, latest.rate);
        for (int i = 0; i < 64; ++i)
        {
            const auto x = i == 0 ? 1.0f : 0.0f;
            ASSERT_EQ (reused.process (x), fresh.process (x)) << latest.centre << " Hz, q " << latest.q << " at " << latest.rate;
        }
    }
}

TEST (DrumSynthesis, NoiseTakesTheTop24BitsOfEachWord)
{
    // Seed 42's first word is 1608637542; its top 24 bits are 6283740, so 2 * 6283740 / 2^24 - 1 = -0.250919819.
    std::mt19937 generator (42);
    std::mt19937 copy (42);
    EXPECT_EQ (copy(), 1608637542u);
    EXPECT_FLOAT_EQ (drawDrumNoise (generator, -1.0f, 1.0f), -0.250919819f);

    // Truncating to 24 bits keeps every word inside [-1, 1): the largest word gives 1 - 2^-23, not 1.
    struct FixedWord
    {
        std::uint32_t word;
        std::uint32_t operator()() { return word; }
    };

    struct Case
    {
        std::uint32_t word;
        float expected;
    };

    for (const auto& c : { Case { 0u, -1.0f }, Case { 0xFFFFFFFFu, 1.0f - 0x1.0p-23f }, Case { 0x800000FFu, 0.0f } })
    {
        FixedWord source { c.word };
        EXPECT_EQ (drawDrumNoise (source, -1.0f, 1.0f), c.expected) << "word " << c.word;
    }
}

// The noise makes its words in batches; every value must still be the standard generator's, across several batches,
// for every seed a voice uses and for the extremes of the seed range.
TEST (DrumSynthesis, NoiseIsTheStandardGeneratorsSequence)
{
    for (const std::uint32_t seed : { SnareVoice::noiseSeed, ClapVoice::noiseSeed, RimshotVoice::noiseSeed,
                                      MaracasVoice::noiseSeed, 0u, 0xFFFFFFFFu })
    {
        DrumNoise noise (seed);
        std::mt19937 reference (seed);
        for (int i = 0; i < 3 * 624 + 100; ++i)
            ASSERT_EQ (std::bit_cast<std::uint32_t> (noise.next()), std::bit_cast<std::uint32_t> (drawDrumNoise (reference, -1.0f, 1.0f)))
                << "seed " << seed << ", value " << i;
    }
}

// Every phase a voice reaches lies in [0, 1). The sweep takes four million phases spread over it off the binary
// grid, then the quarter and half cycles, the phases on either side of them and a few far past 1.
TEST (DrumSynthesis, SineStaysWithinTwoTenTrillionthsOfTheExactSine)
{
    const auto check = [] (double phase)
    {
        // Whole cycles come off exactly first, so the reference's argument stays small.
        const auto fraction = (long double) phase - std::floor ((long double) phase);
        const auto exact = std::sin (2.0L * std::numbers::pi_v<long double> * fraction);
        const auto seen = drumSineOfCycles (phase);
        // The reference's own rounding of its argument, about 4e-19, dominates right at the zero crossings.
        const auto allowed = 2e-13L * std::abs (exact) + 1e-18L;
        if (std::abs ((long double) seen - exact) > allowed)
            return ::testing::AssertionFailure() << "phase " << phase << ": " << seen << " instead of " << (double) exact;

        // As a float it stays within one unit in the last place of the libm sine it stands in for (which is itself
        // off by up to 7e-16 at the zero crossings, rounding 2 pi phase, and far more for phases in the millions).
        const auto libm = static_cast<float> (std::sin (phase * (2.0 * std::numbers::pi)));
        const auto poly = drumSine (phase);
        if (phase < 2.0 && std::abs (poly - libm) > std::max (std::abs (poly), std::abs (libm)) * 0x1.0p-23f + 1e-15f)
            return ::testing::AssertionFailure() << "phase " << phase << ": float " << poly << " instead of " << libm;
        return ::testing::AssertionSuccess();
    };

    constexpr int steps = 4194301; // prime, so the phases fall between the binary fractions
    for (int i = 0; i < steps; ++i)
        ASSERT_TRUE (check ((double) i / (double) steps));

    for (const double quarter : { 0.0, 0.25, 0.5, 0.75, 1.0 })
        for (const double phase : { quarter, std::nextafter (quarter, 0.0), std::nextafter (quarter, 2.0) })
            EXPECT_TRUE (check (phase));
    for (const double phase : { 1.3, 2.75, 1000.1, 0x1.0p40 + 0.375 })
        EXPECT_TRUE (check (phase));

    EXPECT_EQ (drumSine (0.0), 0.0f);
    EXPECT_EQ (drumSine (0.25), 1.0f);
    EXPECT_EQ (drumSine (0.5), 0.0f);
    EXPECT_EQ (drumSine (0.75), -1.0f);
}
