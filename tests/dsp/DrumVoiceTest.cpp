#include "support/DrumVoiceTesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <limits>
#include <optional>
#include <string>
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
    // A hit stops once its amplitude is 96 dB under where it started, whatever the velocity: ln (1 / 1.58e-5) / 4.6 =
    // 2.403 times the voice's decay time to 1% (decay amount times its scale). A swept sine counts from its first
    // crest instead, a quarter of its first cycle in, which a short hit only reaches already decayed, and the maracas
    // from its loudest output. The clap rings only after its four 661-sample burst cycles.
    struct Case
    {
        const char* name;
        double secondsAtFullDecay;
        int extraSamples;
        double firstHz; // a swept sine's starting pitch
    };

    const Case cases[] = {
        { "Kick", 1.2, 0, 300.0 },     { "Snare", 0.5, 0, 0.0 },      { "ClosedHat", 0.05, 0, 0.0 },
        { "OpenHat", 0.5, 0, 0.0 },    { "Clap", 0.4, 2644, 0.0 },    { "LowTom", 0.5, 0, 180.0 },
        { "MidTom", 0.5, 0, 220.0 },   { "HighTom", 0.5, 0, 260.0 },  { "Cymbal", 2.0, 0, 0.0 },
        { "Rimshot", 0.1, 0, 0.0 },    { "Cowbell", 0.3, 0, 0.0 },    { "LowConga", 0.3, 0, 220.0 },
        { "MidConga", 0.3, 0, 300.0 }, { "HighConga", 0.3, 0, 420.0 }, { "Maracas", 0.03, 0, 0.0 },
        { "Claves", 0.05, 0, 2500.0 },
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

            int seen = 0;
            float loudest = 0.0f;
            for (; voice->isActive() && seen < 300000; ++seen)
                loudest = std::max (loudest, std::abs (voice->process()));

            const auto decaySamples = c.secondsAtFullDecay * decay * 44100.0;
            const auto crest = c.firstHz > 0.0 ? 44100.0 / (4.0 * c.firstHz) : 0.0;
            // The maracas, noise through a high-pass, hears its own output.
            const auto underStart
                = c.name == std::string ("Maracas") ? std::log (0.01 / std::min (0.01, (double) loudest)) / 4.6 : 0.0;
            const auto expected = (2.4034 + underStart) * decaySamples + crest + c.extraSamples;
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

// LEVEL is a plain gain on every voice, the kick's saturator included: +6 dB doubles every sample and the hit ends on
// the same sample.
TEST (DrumVoice, LevelScalesTheHitAndNothingElse)
{
    for (const auto& c : allDrumVoices())
    {
        std::vector<float> outs[2];
        for (const int k : { 0, 1 })
        {
            auto voice = c.make();
            voice->prepare (44100.0, 512);
            voice->setLevel (k == 0 ? 1.0f : 2.0f);
            hit (*voice, 1.0f, 0.0f, 0.3f);
            while (voice->isActive() && outs[k].size() < 200000)
                outs[k].push_back (voice->process());
        }

        ASSERT_EQ (outs[1].size(), outs[0].size()) << c.name;
        for (size_t i = 0; i < outs[0].size(); ++i)
            ASSERT_EQ (outs[1][i], 2.0f * outs[0][i]) << c.name << ", sample " << i;
    }
}

// TONE moves the colour, not the level: the energy of a hit stays within 1.5 dB of the basic sound's across the whole
// range; and the rimshot keeps its 400 Hz body at the top of it, within 10 dB.
TEST (DrumVoice, ToneKeepsTheLevelOfTheHit)
{
    const auto energyDb = [] (const std::vector<float>& x)
    {
        double sum = 0.0;
        for (auto v : x)
            sum += (double) v * v;
        return 10.0 * std::log10 (sum);
    };

    for (const auto& c : allDrumVoices())
    {
        const auto basic = energyDb (hitWithTone (c, 0.5f, 150000));
        for (const auto tone : { 0.0f, 0.25f, 0.75f, 1.0f })
            EXPECT_NEAR (energyDb (hitWithTone (c, tone, 150000)), basic, 1.5) << c.name << " at tone " << tone;
    }

    // The body: what a narrow band-pass at 400 Hz lets through.
    const auto bodyDb = [&] (float tone)
    {
        auto out = hitWithTone (allDrumVoices()[9], tone, 20000);
        BandPassResonator body;
        body.setUp (100.0f, 16.0f, 44100.0); // peaks at 4 x 100 Hz, a quarter-octave wide
        for (auto& v : out)
            v = body.process (v);
        return energyDb (out);
    };
    ASSERT_EQ (allDrumVoices()[9].name, "Rimshot");
    EXPECT_GT (bodyDb (1.0f), bodyDb (0.5f) - 10.0);
}

// However short or long, loud or soft the hit, it stops only once it is 90 dB under its own peak: no click at the end.
TEST (DrumVoice, EveryHitEndsFarUnderItsPeak)
{
    for (const auto& c : allDrumVoices())
        for (const auto decay : { 0.0f, 0.5f, 1.0f })
            for (const auto velocity : { 1.0f, 0.1f })
            {
                auto voice = c.make();
                voice->prepare (44100.0, 512);
                hit (*voice, velocity, 0.0f, decay);
                std::vector<float> out;
                while (voice->isActive() && out.size() < 400000)
                    out.push_back (voice->process());
                ASSERT_FALSE (voice->isActive()) << c.name;

                float peak = 0.0f, last = 0.0f;
                for (size_t i = 0; i < out.size(); ++i)
                {
                    peak = std::max (peak, std::abs (out[i]));
                    if (i + 5 >= out.size())
                        last = std::max (last, std::abs (out[i]));
                }
                EXPECT_LT (20.0 * std::log10 (last / peak), -90.0)
                    << c.name << " at decay " << decay << ", velocity " << velocity;
            }
}
