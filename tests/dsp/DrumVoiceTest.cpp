#include "support/DrumVoiceTesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <limits>
#include <optional>
#include <tuple>

// Rules every drum voice follows, checked on all sixteen instances of the kit.

TEST (DrumVoice, NeverTriggeredVoiceReturnsExactlyZero)
{
    for (const auto& c : allDrumVoices())
    {
        auto fresh = c.make();
        auto prepared = c.make();
        prepared->prepare (48000.0, 256);

        for (auto* voice : { fresh.get(), prepared.get() })
        {
            EXPECT_FALSE (voice->isActive()) << c.name;

            for (int i = 0; i < 2000; ++i)
                ASSERT_EQ (voice->process(), 0.0f) << c.name << " sample " << i;
        }
    }
}

TEST (DrumVoice, ResetSilencesASoundingVoiceAtOnce)
{
    for (const auto& c : allDrumVoices())
    {
        auto voice = c.make();
        voice->prepare (44100.0, 512);
        hit (*voice, 1.0f, 0.0f, 1.0f);
        renderVoice (*voice, 300);
        ASSERT_TRUE (voice->isActive()) << c.name;

        voice->reset();
        EXPECT_FALSE (voice->isActive()) << c.name;

        for (int i = 0; i < 2000; ++i)
            ASSERT_EQ (voice->process(), 0.0f) << c.name << " sample " << i;
    }
}

TEST (DrumVoice, RingsForItsDecayTime)
{
    // A hit at velocity 0.01 reaches the 0.0001 silence threshold when its amplitude has fallen to 1%, so it
    // stops after the voice's decay time: decay amount times its scale. The clap rings only after its four
    // 661-sample burst cycles.
    struct Case
    {
        const char* name;
        double secondsAtFullDecay;
        int extraSamples;
    };

    const Case cases[] = {
        { "Kick", 1.2, 0 },      { "Snare", 0.5, 0 },     { "ClosedHat", 0.05, 0 }, { "OpenHat", 0.5, 0 },
        { "Clap", 0.4, 2644 },   { "LowTom", 0.5, 0 },    { "MidTom", 0.5, 0 },     { "HighTom", 0.5, 0 },
        { "Cymbal", 2.0, 0 },    { "Rimshot", 0.1, 0 },   { "Cowbell", 0.3, 0 },    { "LowConga", 0.3, 0 },
        { "MidConga", 0.3, 0 },  { "HighConga", 0.3, 0 }, { "Maracas", 0.03, 0 },   { "Claves", 0.05, 0 },
    };

    for (const auto& c : cases)
    {
        const auto& voiceCase = *std::find_if (allDrumVoices().begin(), allDrumVoices().end(),
                                               [&] (const auto& v) { return v.name == c.name; });

        for (float decay : { 1.0f, 0.25f })
        {
            auto voice = voiceCase.make();
            voice->prepare (44100.0, 512);
            hit (*voice, 0.01f, 0.0f, decay);

            const auto expected = c.secondsAtFullDecay * decay * 44100.0 + c.extraSamples;
            const auto seen = samplesUntilSilent (*voice, 200000);
            // Repeated single-precision multiplication drifts by up to about 0.15% over a long ring.
            EXPECT_NEAR (seen, expected, 0.002 * expected + 2) << c.name << " at decay " << decay;
        }
    }
}

TEST (DrumVoice, SetDecayClampsTo001And1)
{
    struct Case
    {
        float given;
        float equivalent;
    };

    const Case cases[] = { { 0.0f, 0.01f }, { -5.0f, 0.01f }, { 3.0f, 1.0f },
                           { std::numeric_limits<float>::quiet_NaN(), 0.01f } };

    for (const auto& v : allDrumVoices())
        for (const auto& c : cases)
        {
            auto given = v.make();
            auto equivalent = v.make();
            hit (*given, 1.0f, 0.0f, c.given);
            hit (*equivalent, 1.0f, 0.0f, c.equivalent);

            const auto a = renderVoice (*given, 20000);
            const auto b = renderVoice (*equivalent, 20000);
            ASSERT_EQ (a, b) << v.name << ": decay " << c.given << " should play as " << c.equivalent;
        }
}

TEST (DrumVoice, SettingsSurvivePrepareAndReset)
{
    for (const auto& c : allDrumVoices())
    {
        auto setFirst = c.make();
        setFirst->setTune (5.0f);
        setFirst->setDecay (0.2f);
        setFirst->prepare (48000.0, 256);
        setFirst->reset();
        setFirst->trigger (0.9f);

        auto setLast = c.make();
        setLast->prepare (48000.0, 256);
        hit (*setLast, 0.9f, 5.0f, 0.2f);

        ASSERT_EQ (renderVoice (*setFirst, 20000), renderVoice (*setLast, 20000)) << c.name;
    }
}

TEST (DrumVoice, TwoInstancesPlayTheSameSequenceBitForBit)
{
    // Same construction, same calls: same sound, so every run of the program sounds alike.
    const auto play = [] (DrumVoice& voice)
    {
        std::vector<float> out;
        voice.prepare (44100.0, 512);

        for (const auto& [velocity, tuning, decay, samples] :
             { std::tuple { 1.0f, 0.0f, 0.5f, 3000 }, { 0.75f, -7.0f, 1.0f, 500 }, { 1.0f, 12.0f, 0.1f, 8000 } })
        {
            hit (voice, velocity, tuning, decay);
            const auto part = renderVoice (voice, samples);
            out.insert (out.end(), part.begin(), part.end());
        }

        voice.reset();
        hit (voice, 0.5f, 3.0f, 0.7f);
        const auto part = renderVoice (voice, 5000);
        out.insert (out.end(), part.begin(), part.end());
        return out;
    };

    for (const auto& c : allDrumVoices())
    {
        auto first = c.make();
        auto second = c.make();
        const auto a = play (*first);
        ASSERT_EQ (a, play (*second)) << c.name;
        EXPECT_GT (*std::max_element (a.begin(), a.end()), 0.01f) << c.name << " should have sounded";
    }
}

TEST (DrumVoice, StaysFiniteAndBoundedAtEveryRateAndTuning)
{
    // Hits every quarter second for three seconds at the longest decay. The loudest case is the clap tuned up two
    // octaves at 22050 Hz, just under 6; a runaway resonator would reach infinity within a few hundred samples.
    constexpr float bound = 10.0f;

    // A step's tuning of two octaves and the voice's own of one add up to three; the tone goes to either end.
    for (double rate : { 22050.0, 44100.0, 96000.0, 192000.0 })
        for (float tuning : { -36.0f, 36.0f })
            for (const auto& c : allDrumVoices())
            {
                auto voice = c.make();
                voice->prepare (rate, 512);
                voice->setTone (tuning > 0.0f ? 1.0f : 0.0f);
                const auto period = static_cast<int> (rate / 4);
                auto peak = 0.0f;

                for (int i = 0; i < static_cast<int> (rate * 3); ++i)
                {
                    if (i % period == 0)
                        hit (*voice, 1.0f, tuning, 1.0f);

                    const auto out = voice->process();
                    ASSERT_TRUE (std::isfinite (out)) << c.name << " at " << rate << " Hz, tuning " << tuning << ", sample " << i;
                    peak = std::max (peak, std::abs (out));
                }

                EXPECT_LT (peak, bound) << c.name << " at " << rate << " Hz, tuning " << tuning;
                EXPECT_GT (peak, 0.01f) << c.name << " at " << rate << " Hz, tuning " << tuning << " should have sounded";
            }
}

namespace
{
// Mean square of the first difference over the mean square: grows with the share of high frequencies.
double brightness (const std::vector<float>& samples, size_t begin, size_t end)
{
    double power = 0.0, slope = 0.0;
    for (size_t i = begin + 1; i < end; ++i)
    {
        power += (double) samples[i] * samples[i];
        slope += ((double) samples[i] - samples[i - 1]) * ((double) samples[i] - samples[i - 1]);
    }
    return power > 0.0 ? slope / power : 0.0;
}

std::vector<float> hitWithTone (const DrumVoiceCase& c, std::optional<float> tone, int numSamples)
{
    auto voice = c.make();
    voice->prepare (44100.0, 512);
    if (tone)
        voice->setTone (*tone);
    hit (*voice, 1.0f, 0.0f, 0.6f);
    return renderVoice (*voice, numSamples);
}
} // namespace

TEST (DrumVoice, ToneAtTheMiddleIsTheBasicSoundAndEitherEndColoursIt)
{
    // What the tone does to each kind of voice, measured where it shows: the sweep of the sine drums and the
    // noise share of snare and rimshot as brightness over the first 20 ms, the resonators of hats, cymbal and
    // cowbell as brightness over the whole hit, the clap's bursts against its tail as the tail's share.
    enum class Measure { EarlyBrightness, Brightness, ClapTail, None };
    const Measure measures[] = {
        Measure::EarlyBrightness, Measure::EarlyBrightness, Measure::Brightness,      Measure::Brightness,
        Measure::ClapTail,        Measure::EarlyBrightness, Measure::EarlyBrightness, Measure::EarlyBrightness,
        Measure::Brightness,      Measure::EarlyBrightness, Measure::Brightness,      Measure::EarlyBrightness,
        Measure::EarlyBrightness, Measure::EarlyBrightness, Measure::None,            Measure::None,
    };
    constexpr int numSamples = 20000;

    for (size_t i = 0; i < allDrumVoices().size(); ++i)
    {
        const auto& c = allDrumVoices()[i];
        SCOPED_TRACE (c.name);

        const auto basic = hitWithTone (c, std::nullopt, numSamples);
        EXPECT_EQ (hitWithTone (c, 0.5f, numSamples), basic);

        const auto low = hitWithTone (c, 0.0f, numSamples);
        const auto high = hitWithTone (c, 1.0f, numSamples);
        EXPECT_EQ (hitWithTone (c, -3.0f, numSamples), low);  // clamped
        EXPECT_EQ (hitWithTone (c, 7.0f, numSamples), high);

        switch (measures[i])
        {
            case Measure::EarlyBrightness:
                EXPECT_GT (brightness (high, 0, 220), 1.05 * brightness (basic, 0, 220));
                EXPECT_GT (brightness (basic, 0, 220), 1.05 * brightness (low, 0, 220));
                break;
            case Measure::Brightness:
                EXPECT_GT (brightness (high, 0, numSamples), 1.05 * brightness (basic, 0, numSamples));
                EXPECT_GT (brightness (basic, 0, numSamples), 1.05 * brightness (low, 0, numSamples));
                break;
            case Measure::ClapTail:
            {
                // The tail starts after four bursts of 661 samples at 44.1 kHz.
                const auto tailPower = [] (const std::vector<float>& x)
                {
                    double sum = 0.0;
                    for (size_t n = 4 * 661 + 10; n < x.size(); ++n)
                        sum += (double) x[n] * x[n];
                    return sum;
                };
                const auto burstPower = [] (const std::vector<float>& x)
                {
                    double sum = 0.0;
                    for (size_t n = 0; n < 4 * 661; ++n)
                        sum += (double) x[n] * x[n];
                    return sum;
                };
                EXPECT_EQ (tailPower (low), 0.0);
                EXPECT_GT (tailPower (basic), 0.0);
                EXPECT_EQ (burstPower (high), 0.0);
                EXPECT_GT (burstPower (basic), 0.0);
                break;
            }
            case Measure::None:
                EXPECT_EQ (low, basic);
                EXPECT_EQ (high, basic);
                break;
        }
    }
}
