#include "support/DrumVoiceTesting.h"

#include <gtest/gtest.h>

#include <bit>

TEST (MetallicDrums, TuningMovesEverySquare)
{
    // Up an octave, every square line doubles: the hat and cymbal run at 408, 596, 732, 1042, 1204 and 1600 Hz.
    // Each line is measured against the same frequency in the other sound, so the resonator's colour cancels out;
    // a line that is there stands out from one that is not by well over 40 times.
    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<DrumVoice>()> make;
        std::vector<double> nominalHz;
        double seconds; // about twice the ring time at decay 1
    };

    const std::vector<double> squares { 204, 298, 366, 521, 602, 800 };
    const Case cases[] = {
        { "OpenHat", [] { return std::make_unique<HiHatVoice> (true); }, squares, 1.0 },
        { "Cymbal", [] { return std::make_unique<CymbalVoice>(); }, squares, 4.0 },
        { "Cowbell", [] { return std::make_unique<CowbellVoice>(); }, { 540, 800 }, 0.6 },
    };

    constexpr double rate = 44100.0;

    for (const auto& c : cases)
    {
        auto untuned = c.make();
        auto octaveUp = c.make();
        untuned->prepare (rate, 512);
        octaveUp->prepare (rate, 512);
        hit (*untuned, 1.0f, 0.0f, 1.0f);
        hit (*octaveUp, 1.0f, 12.0f, 1.0f);
        const auto numSamples = static_cast<int> (rate * c.seconds);
        const auto low = renderVoice (*untuned, numSamples);
        const auto high = renderVoice (*octaveUp, numSamples);

        for (auto f : c.nominalHz)
        {
            const auto lowAtF = toneMagnitude (low, f, rate), highAtF = toneMagnitude (high, f, rate);
            const auto lowAt2F = toneMagnitude (low, 2 * f, rate), highAt2F = toneMagnitude (high, 2 * f, rate);
            EXPECT_GT (lowAtF, 20 * highAtF) << c.name << ": the " << f << " Hz line should have left";
            EXPECT_GT (highAt2F, 20 * lowAt2F) << c.name << ": a line should have appeared at " << 2 * f << " Hz";
        }
    }
}

TEST (MetallicDrums, ChokeCutsOnlyARingingOpenHat)
{
    // At velocity 0.01 a hat stops when it has fallen to 1%. An open hat at decay 1 would take 0.5 s (22050
    // samples); choked, it gets there within 5 ms (220.5 samples). A closed hat (50 ms) and a silent open hat
    // are left alone.
    struct Case
    {
        const char* what;
        bool open;
        bool soundingWhenChoked;
        bool cut;
        int expectedSamplesAfterChoke;
    };

    const Case cases[] = {
        { "ringing open hat", true, true, true, 220 },
        { "ringing closed hat", false, true, false, 2205 - 10 },
        { "silent open hat", true, false, false, 22050 },
    };

    for (const auto& c : cases)
    {
        HiHatVoice hat (c.open);
        HiHatVoice twin (c.open);

        if (c.soundingWhenChoked)
        {
            for (auto* h : { &hat, &twin })
            {
                hit (*h, 0.01f, 0.0f, 1.0f);
                renderVoice (*h, 10);
            }
            hat.choke();
        }
        else
        {
            hat.choke();
            hit (hat, 0.01f, 0.0f, 1.0f);
            hit (twin, 0.01f, 0.0f, 1.0f);
        }

        const auto seen = samplesUntilSilent (hat, 100000);
        EXPECT_NEAR (seen, c.expectedSamplesAfterChoke, 0.002 * c.expectedSamplesAfterChoke + 2) << c.what;

        if (! c.cut)
        {
            EXPECT_EQ (seen, samplesUntilSilent (twin, 100000)) << c.what << ": choke should change nothing";
        }
    }
}

TEST (MetallicDrums, FirstSampleIsOneResonatorStepFromRest)
{
    // Every square starts its cycle at +1, so the first input is 1 and a resonator at rest answers with its
    // coefficient c. The hat scales that by the amplitude after this sample's decay step; the cymbal and the
    // cowbell by the amplitude before it (the full velocity).
    constexpr float sr = 44100.0f;
    const auto c = [] (float centre, float q) { return resonatorCoefficient (centre, q, sr); };
    const auto hatQ = std::bit_cast<float> (0x3DCCCCC8u);

    struct Case
    {
        const char* name;
        float expected;
    };

    const Case cases[] = {
        { "ClosedHat", c (10000.0f, hatQ) * drumDecayMultiplier (sr * (0.5f * 0.05f)) },
        { "OpenHat", c (10000.0f, hatQ) * drumDecayMultiplier (sr * (0.5f * 0.5f)) },
        { "Cymbal", c (8000.0f, 0.3f) * 0.6f + c (3000.0f, 0.5f) * 0.4f },
        { "Cowbell", c (700.0f, 0.4f) },
    };

    for (const auto& k : cases)
    {
        const auto& v = *std::find_if (allDrumVoices().begin(), allDrumVoices().end(), [&] (const auto& d) { return d.name == k.name; });
        auto voice = v.make();
        voice->prepare (sr, 512);
        hit (*voice, 1.0f);
        EXPECT_FLOAT_EQ (voice->process(), k.expected) << k.name;
    }
}

TEST (MetallicDrums, SquaresRunOnThroughResetButRestartOnPrepare)
{
    // Hat and cymbal squares are never lined up by a hit or a reset, only by prepare; the cowbell's reset
    // clears its phases too. So after a hit, a stretch of sound and a reset, only the cowbell replays the
    // opening of a fresh voice, while after prepare all three do.
    struct Case
    {
        const char* name;
        bool resetKeepsPhases;
    };

    for (const auto& c : { Case { "ClosedHat", true }, Case { "OpenHat", true }, Case { "Cymbal", true }, Case { "Cowbell", false } })
    {
        const auto& v = *std::find_if (allDrumVoices().begin(), allDrumVoices().end(), [&] (const auto& d) { return d.name == c.name; });

        auto fresh = v.make();
        fresh->prepare (44100.0, 512);
        hit (*fresh, 1.0f);
        const auto opening = renderVoice (*fresh, 500);

        for (bool usePrepare : { false, true })
        {
            auto played = v.make();
            played->prepare (44100.0, 512);
            hit (*played, 1.0f);
            renderVoice (*played, 123);

            if (usePrepare)
                played->prepare (44100.0, 512);
            else
                played->reset();

            hit (*played, 1.0f);
            const auto replaysOpening = renderVoice (*played, 500) == opening;
            EXPECT_EQ (replaysOpening, usePrepare || ! c.resetKeepsPhases) << c.name << (usePrepare ? " after prepare" : " after reset");
        }
    }
}
