#include "support/DrumVoiceTesting.h"
#include "support/Spectrum.h"

#include <gtest/gtest.h>

#include <numbers>

#include <numeric>

namespace
{
std::vector<float> firstNoiseValues (std::uint32_t seed, int count)
{
    std::mt19937 generator (seed);
    std::vector<float> values;

    for (int i = 0; i < count; ++i)
        values.push_back (drawDrumNoise (generator, -1.0f, 1.0f));

    return values;
}

constexpr float clapQ = std::bit_cast<float> (0x3F0CCCCCu);
} // namespace

TEST (NoiseDrums, EachNoiseVoiceHasItsOwnFixedSeed)
{
    struct Case
    {
        const char* name;
        std::uint32_t seed;
        std::uint32_t expectedSeed;
        float firstValue;
    };

    const Case cases[] = {
        { "Snare", SnareVoice::noiseSeed, 42, -0.250919819f },
        { "Clap", ClapVoice::noiseSeed, 123, 0.392938256f },
        { "Rimshot", RimshotVoice::noiseSeed, 456, -0.502488256f },
        { "Maracas", MaracasVoice::noiseSeed, 789, -0x1.69cf7p-2f },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (c.seed, c.expectedSeed) << c.name;
        EXPECT_FLOAT_EQ (firstNoiseValues (c.seed, 1)[0], c.firstValue) << c.name;
    }

    // A fresh clap's first sample is its first noise value through the resonator from rest, times 1.6.
    ClapVoice clap;
    clap.prepare (44100.0, 512);
    hit (clap, 1.0f);
    BandPassResonator resonator;
    resonator.setUp (1200.0f, clapQ, 44100.0);
    EXPECT_FLOAT_EQ (clap.process(), resonator.process (0.392938256f) * 1.6f);
}

TEST (NoiseDrums, ClapPlaysFourBurstsThenItsTail)
{
    // The period and length come from 15 ms and 10 ms in single precision, truncated: 661.49.. and 440.99.. samples
    // at 44.1 kHz. So there the first burst sounds on samples 1..439, is silent on 440..661, the second starts on
    // 662, and the tail starts on 2645, after four cycles.
    struct Case
    {
        double rate;
        int period;
        int length;
    };

    for (const auto& c : { Case { 44100.0, 661, 440 }, Case { 48000.0, 719, 479 }, Case { 96000.0, 1439, 959 } })
    {
        ClapVoice clap;
        clap.prepare (c.rate, 512);
        hit (clap, 1.0f);
        const auto out = renderVoice (clap, 4 * c.period + 200);
        const auto at = [&] (int sampleAfterTrigger) { return out[static_cast<size_t> (sampleAfterTrigger - 1)]; };

        for (int burst = 0; burst < 4; ++burst)
        {
            const auto start = burst * c.period;

            for (int n = start + 1; n < start + c.length; ++n)
                ASSERT_NE (at (n), 0.0f) << c.rate << " Hz: burst " << burst << " should sound at sample " << n;

            for (int n = start + c.length; n <= start + c.period; ++n)
                ASSERT_EQ (at (n), 0.0f) << c.rate << " Hz: gap after burst " << burst << " at sample " << n;
        }

        for (int n = 4 * c.period + 1; n <= 4 * c.period + 200; ++n)
            ASSERT_NE (at (n), 0.0f) << c.rate << " Hz: the tail should sound at sample " << n;
    }
}

TEST (NoiseDrums, NoiseRunsOnAcrossResetAndPrepare)
{
    // The generators are seeded once: a hit after reset or prepare continues the noise sequence instead of
    // repeating the opening of a fresh voice.
    for (const char* name : { "Snare", "Clap", "Rimshot", "Maracas" })
    {
        const auto& c = *std::find_if (allDrumVoices().begin(), allDrumVoices().end(), [&] (const auto& v) { return v.name == name; });

        for (bool usePrepare : { false, true })
        {
            auto played = c.make();
            hit (*played, 1.0f);
            renderVoice (*played, 300);

            if (usePrepare)
                played->prepare (44100.0, 512);
            else
                played->reset();

            hit (*played, 1.0f);

            auto fresh = c.make();
            hit (*fresh, 1.0f);
            EXPECT_NE (renderVoice (*played, 300), renderVoice (*fresh, 300)) << name << (usePrepare ? " after prepare" : " after reset");
        }
    }

    // The rimshot has no other memory that a hit does not overwrite, so with and without a reset it plays alike.
    RimshotVoice withReset, without;

    for (auto* rim : { &withReset, &without })
    {
        hit (*rim, 1.0f);
        renderVoice (*rim, 300);
    }

    withReset.reset();
    hit (withReset, 0.8f);
    hit (without, 0.8f);
    EXPECT_EQ (renderVoice (withReset, 5000), renderVoice (without, 5000));
}

TEST (NoiseDrums, MaracasKeepsItsLastInputOverReset)
{
    // After five samples and a reset, the first new sample differences the sixth noise value against the fifth:
    // y = g (n6 - n5) + p 0, times the amplitude after one decay step; g and p are the matched high-pass's at 5 kHz.
    MaracasVoice maracas;
    maracas.prepare (44100.0, 512);
    hit (maracas, 1.0f);
    renderVoice (maracas, 5);
    maracas.reset();
    hit (maracas, 1.0f);

    const auto noise = firstNoiseValues (MaracasVoice::noiseSeed, 6);
    const auto pole = std::exp (-2.0 * std::numbers::pi * 5000.0 / 44100.0);
    const auto half = 22050.0 / 5000.0;
    const auto g = (float) (half / std::sqrt (1.0 + half * half) * (1.0 + pole) * 0.5);
    const auto gain = drumDecayMultiplier ((0.5f * 0.03f) * 44100.0f);

    const auto seen = maracas.process();
    EXPECT_FLOAT_EQ (seen, g * (noise[5] - noise[4]) * gain);
    EXPECT_GT (std::abs (seen - g * noise[5] * gain), 0.1f) << "a cleared input would have given g * n6";
}

// Sixteen hits at each rate from 22.05 to 192 kHz: the energy between 500 Hz and 8 kHz, where the snare's and the
// clap's noise lives, within half a decibel of 44.1 kHz. The noise used to lose 3 dB with every doubling of the rate.
TEST (NoiseDrums, SnareAndClapNoiseIsEquallyLoudAtEveryRate)
{
    for (const char* name : { "Snare", "Clap" })
    {
        const auto& v = *std::find_if (allDrumVoices().begin(), allDrumVoices().end(), [&] (const auto& d) { return d.name == name; });
        const auto noiseEnergy = [&] (double rate)
        {
            auto voice = v.make();
            voice->prepare (rate, 512);
            std::vector<float> all;
            for (int i = 0; i < 16; ++i)
            {
                hit (*voice, 1.0f, 0.0f, 0.5f);
                const auto out = renderVoice (*voice, (int) (rate * 0.3));
                all.insert (all.end(), out.begin(), out.end());
            }
            const auto bands = octaveBandEnergies (all, rate, 500.0, 4);
            return std::accumulate (bands.begin(), bands.end(), 0.0);
        };

        const auto reference = noiseEnergy (44100.0);
        for (const double rate : { 22050.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
            EXPECT_NEAR (10.0 * std::log10 (noiseEnergy (rate) / reference), 0.0, 0.5) << name << " at " << rate << " Hz";
    }
}
