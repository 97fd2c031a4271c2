#include "support/DrumVoiceTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

TEST (TonalDrums, KickFallsTo1PercentIn06SecondsAndStops96DecibelsUnderItsStart)
{
    // Decay 0.5 gives 0.6 s to 1%, -40 dB; a hit stops at -96 dB, 2.403 times as late (63592 samples, give or take the
    // drift of repeated float multiplication), however hard it was hit.
    KickVoice quiet;
    hit (quiet, 0.01f);
    EXPECT_NEAR (samplesUntilSilent (quiet, 100000), 63592, 130);

    KickVoice kick;
    kick.prepare (44100.0, 512);
    hit (kick, 1.0f);
    std::vector<float> out;

    while (kick.isActive() && out.size() < 100000)
        out.push_back (kick.process());

    EXPECT_NEAR ((double) out.size(), 63592.0, 130.0);
    EXPECT_NE (out.back(), 0.0f) << "the sample that turns the kick off is still played";

    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ (kick.process(), 0.0f) << "sample " << out.size() + (size_t) i;
}

TEST (TonalDrums, KickSaturatesWhileTomReachesItsTriggerAmplitude)
{
    // The kick's tanh keeps even an overdriven hit inside +-1; the tom has no saturator.
    KickVoice kick;
    hit (kick, 4.0f, 0.0f, 1.0f);
    const auto kickOut = renderVoice (kick, 60000);
    const auto kickPeak = std::abs (*std::max_element (kickOut.begin(), kickOut.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); }));
    EXPECT_LE (kickPeak, 1.0f);
    EXPECT_GT (kickPeak, 0.99f);

    TomVoice tom (120.0f);
    hit (tom, 1.0f, 0.0f, 1.0f);
    const auto tomOut = renderVoice (tom, 2000);
    EXPECT_GT (*std::max_element (tomOut.begin(), tomOut.end()), 0.95f);
}

TEST (TonalDrums, TuningMovesTheRestingPitchBySemitones)
{
    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<DrumVoice>()> make;
        float tuning;
        double expectedHz;
        double fromSeconds, toSeconds; // after the pitch sweep, before the ring dies
    };

    const Case cases[] = {
        { "Kick untuned", [] { return std::make_unique<KickVoice>(); }, 0.0f, 50.0, 0.3, 0.9 },
        { "Kick +12", [] { return std::make_unique<KickVoice>(); }, 12.0f, 100.0, 0.3, 0.9 },
        { "MidTom +12", [] { return std::make_unique<TomVoice> (120.0f); }, 12.0f, 240.0, 0.1, 0.45 },
        { "LowTom -12", [] { return std::make_unique<TomVoice> (80.0f); }, -12.0f, 40.0, 0.1, 0.45 },
        { "HighConga +7", [] { return std::make_unique<CongaVoice> (370.0f); }, 7.0f, 370.0 * 1.4983070768766815, 0.05, 0.25 },
        { "Claves +12", [] { return std::make_unique<ClavesVoice>(); }, 12.0f, 5000.0, 0.001, 0.04 },
    };

    constexpr double rate = 44100.0;

    for (const auto& c : cases)
    {
        auto voice = c.make();
        voice->prepare (rate, 512);
        hit (*voice, 1.0f, c.tuning, 1.0f);
        const auto out = renderVoice (*voice, static_cast<int> (rate * c.toSeconds));
        const auto seen = zeroCrossingFrequency (out, static_cast<size_t> (rate * c.fromSeconds), out.size(), rate);
        EXPECT_NEAR (seen, c.expectedHz, c.expectedHz * 0.0005) << c.name;
    }
}

TEST (TonalDrums, RetriggerRestartsFromTheNewValuesWhileTheOldHitFadesOutUnderIt)
{
    // A hit on a sounding voice starts over exactly like a hit on a silent one, with no leftover sweep; the hit it
    // cuts short fades out under it over 5 ms (220 samples at 44.1 kHz), after which the two are bit for bit alike.
    for (const char* name : { "Kick", "LowTom", "HighTom", "LowConga", "HighConga", "Claves" })
    {
        const auto& c = *std::find_if (allDrumVoices().begin(), allDrumVoices().end(), [&] (const auto& v) { return v.name == name; });
        auto sounding = c.make();
        auto silent = c.make();

        hit (*sounding, 1.0f, -5.0f, 1.0f);
        renderVoice (*sounding, 700);
        ASSERT_TRUE (sounding->isActive()) << name;

        hit (*sounding, 0.6f, 4.0f, 0.3f);
        hit (*silent, 0.6f, 4.0f, 0.3f);
        const auto retriggered = renderVoice (*sounding, 10000);
        const auto fresh = renderVoice (*silent, 10000);

        EXPECT_NE (retriggered[0], fresh[0]) << name << ": the old hit still sounds at first";
        EXPECT_EQ (std::vector<float> (retriggered.begin() + 220, retriggered.end()), std::vector<float> (fresh.begin() + 220, fresh.end()))
            << name;
    }
}

// Two hits 62.5 ms apart, the second while the first still rings loudly. Restarting the phase used to jump by up to
// 21 dB more than the onset from silence. Now the kink at the second hit (the second difference, which is what
// breaks) is the onset's own; the step from sample to sample may exceed the onset's by the slope of the old hit
// that carries on under the new one, a few per cent.
TEST (TonalDrums, RetriggerBreaksTheWaveNoMoreThanAnOnsetFromSilence)
{
    constexpr double rate = 44100.0;
    for (const char* name : { "Kick", "LowTom", "MidTom", "HighTom", "LowConga", "MidConga", "HighConga" })
    {
        const auto& c = *std::find_if (allDrumVoices().begin(), allDrumVoices().end(), [&] (const auto& v) { return v.name == name; });
        auto voice = c.make();
        voice->prepare (rate, 512);

        // Largest first and second differences of x, continuing from the two samples before it.
        const auto largest = [] (const std::vector<float>& x, float before2, float before1)
        {
            float step = 0.0f, kink = 0.0f;
            for (size_t i = 0; i < x.size(); ++i)
            {
                const auto a = i >= 2 ? x[i - 2] : (i == 1 ? before1 : before2);
                const auto b = i >= 1 ? x[i - 1] : before1;
                step = std::max (step, std::abs (x[i] - b));
                kink = std::max (kink, std::abs (x[i] - 2.0f * b + a));
            }
            return std::pair { step, kink };
        };

        hit (*voice, 1.0f);
        const auto onset = renderVoice (*voice, 88);
        const auto ringing = renderVoice (*voice, 2756 - 88);
        hit (*voice, 1.0f);
        const auto rehit = renderVoice (*voice, 88);

        const auto [onsetStep, onsetKink] = largest (onset, 0.0f, 0.0f);
        const auto [rehitStep, rehitKink] = largest (rehit, ringing[ringing.size() - 2], ringing.back());
        EXPECT_LE (rehitKink, 1.01f * onsetKink) << name;
        EXPECT_LE (rehitStep, 1.25f * onsetStep) << name;
    }
}

TEST (TonalDrums, FirstSampleIsOneStepPastPhaseZero)
{
    // The sweep and the amplitude take one decay step and the phase one increment before the first sample, so it
    // is not sin(0) = 0 but the sine one increment in, at the swept pitch, times the decayed amplitude.
    constexpr double rate = 44100.0;
    constexpr float sr = 44100.0f;
    const auto sweep = [] (float seconds) { return std::exp (-4.6f / (sr * seconds)); };
    const auto sine = [] (float hz) { return static_cast<float> (std::sin (hz / rate * 2.0 * std::numbers::pi)); };

    struct Case
    {
        const char* name;
        float expected;
    };

    const Case cases[] = {
        { "Kick", std::tanh (sine (50.0f + sweep (0.04f) * 250.0f) * drumDecayMultiplier ((0.5f * 1.2f) * sr) * 1.5f) },
        { "MidTom", sine (120.0f + sweep (0.02f) * 100.0f) * drumDecayMultiplier ((0.5f * 0.5f) * sr) },
        { "HighConga", sine (370.0f + sweep (0.01f) * 50.0f) * drumDecayMultiplier ((0.5f * 0.3f) * sr) },
        { "Claves", sine (2500.0f) * drumDecayMultiplier ((0.5f * 0.05f) * sr) },
    };

    for (const auto& c : cases)
    {
        const auto& v = *std::find_if (allDrumVoices().begin(), allDrumVoices().end(), [&] (const auto& d) { return d.name == c.name; });
        auto voice = v.make();
        voice->prepare (rate, 512);
        hit (*voice, 1.0f);
        EXPECT_FLOAT_EQ (voice->process(), c.expected) << c.name;
    }
}
