#include "support/DrumVoiceTesting.h"
#include "support/Spectrum.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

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
    // A hat stops 96 dB under where it started, 2.403 times as long as it takes to fall to 1%. An open hat at decay 1
    // would take 0.5 s to 1% (so 52995 samples to stop); choked, it falls to 1% within 5 ms (stopping after 530
    // samples). A closed hat (50 ms) and a silent open hat are left alone.
    struct Case
    {
        const char* what;
        bool open;
        bool soundingWhenChoked;
        bool cut;
        int expectedSamplesAfterChoke;
    };

    const Case cases[] = {
        { "ringing open hat", true, true, true, 530 },
        { "ringing closed hat", false, true, false, 5300 - 10 },
        { "silent open hat", true, false, false, 52995 },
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
    // Every square starts its cycle at +1, and the mix is taken to have rested there, so the first input is 1 and a
    // resonator at rest answers with its first step. The hat scales that by the amplitude after this sample's decay
    // step; the cymbal and the cowbell by the amplitude before it (the full velocity).
    constexpr float sr = 44100.0f;
    const auto firstStep = [] (float centre, float q)
    {
        BandPassResonator resonator;
        resonator.setUp (centre, q, sr);
        return resonator.process (1.0f);
    };
    const auto hatQ = std::bit_cast<float> (0x3DCCCCC8u);

    struct Case
    {
        const char* name;
        float expected;
    };

    const Case cases[] = {
        { "ClosedHat", firstStep (10000.0f, hatQ) * drumDecayMultiplier (sr * (0.5f * 0.05f)) },
        { "OpenHat", firstStep (10000.0f, hatQ) * drumDecayMultiplier (sr * (0.5f * 0.5f)) },
        { "Cymbal", firstStep (8000.0f, 0.3f) * 0.6f + firstStep (3000.0f, 0.5f) * 0.4f },
        { "Cowbell", firstStep (700.0f, 0.4f) },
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

// The six squares' mix, steady: what lies off their odd harmonics from 5 to 20 kHz is what folded back over half the
// rate into what is heard. Naive squares put -7 dB of such energy against the true harmonics there; band-limited, it
// is gone. (The edges keep the top octave open up to 20 kHz, so what folds back now lands between 20 kHz and half the
// rate.)
TEST (MetallicDrums, SquareMixHasNoFoldedHarmonics)
{
    constexpr double rate = 44100.0;
    for (const float tuning : { 0.0f, 12.0f })
    {
        SquareBank<6> squares (hatSquareFrequencies);
        squares.setRate (rate);
        squares.tune (drumTuningRatio (tuning));
        std::vector<float> mix (65536);
        for (auto& s : mix)
            s = squares.next();

        const auto spectrum = magnitudeSpectrum (mix);
        const auto binHz = rate / (double) mix.size();
        double on = 0.0, off = 0.0;
        for (size_t k = (size_t) (5000.0 / binHz); k <= (size_t) (20000.0 / binHz); ++k)
        {
            const auto f = (double) k * binHz;
            bool harmonic = false;
            for (const auto nominal : hatSquareFrequencies)
            {
                const auto f0 = (double) nominal * drumTuningRatio (tuning);
                const auto n = 2.0 * std::floor (f / f0 / 2.0) + 1.0; // nearest odd harmonics below and above
                harmonic = harmonic || std::abs (f - n * f0) <= 8.0 * binHz || std::abs (f - (n - 2.0) * f0) <= 8.0 * binHz
                           || std::abs (f - (n + 2.0) * f0) <= 8.0 * binHz;
            }
            (harmonic ? on : off) += (double) spectrum[k] * spectrum[k];
        }
        EXPECT_LT (10.0 * std::log10 (off / on), -60.0) << "tuned " << tuning;
    }
}

// The squares' top octave is the same at 44.1 kHz as at 96: band-limiting the edges more tightly at 44.1 kHz took
// 2 to 4 dB off the 16 and 18 kHz third octaves of every hat and cymbal.
TEST (MetallicDrums, SquareMixKeepsItsTopOctaveAtEveryRate)
{
    const auto bandDb = [] (double rate, double low, double high)
    {
        SquareBank<6> squares (hatSquareFrequencies);
        squares.setRate (rate);
        std::vector<float> mix (rate > 50000.0 ? 131072 : 65536); // about 1.4 s either way
        for (auto& s : mix)
            s = squares.next();
        const auto spectrum = magnitudeSpectrum (mix);
        const auto binHz = rate / (double) mix.size();
        double energy = 0.0;
        for (auto k = (size_t) std::ceil (low / binHz); k <= (size_t) (high / binHz); ++k)
            energy += (double) spectrum[k] * spectrum[k];
        // A band's power is the sum of its bins over the square of the length, so that the two lengths compare.
        return 10.0 * std::log10 (energy / ((double) mix.size() * (double) mix.size()));
    };

    for (const double centre : { 6300.0, 10000.0, 16000.0, 18000.0 })
    {
        const auto low = centre * std::pow (2.0, -1.0 / 6.0), high = std::min (20000.0, centre * std::pow (2.0, 1.0 / 6.0));
        EXPECT_NEAR (bandDb (96000.0, low, high), bandDb (44100.0, low, high), 0.5) << "third octave at " << centre << " Hz";
    }
}

namespace
{
// The squares one by one, every sample, as the bank's output is defined.
template <std::size_t N>
struct PlainSquares
{
    std::array<double, N> phase {}, increment {};
    BandLimitedSteps steps { BandLimitedSteps::Shape::Open };

    PlainSquares (const std::array<float, N>& hz, float ratio, double rate)
    {
        steps.reset (1.0f);
        retune (hz, ratio, rate);
    }

    void retune (const std::array<float, N>& hz, float ratio, double rate)
    {
        for (std::size_t i = 0; i < N; ++i)
            increment[i] = drumPhaseIncrement (ratio * hz[i], rate);
    }

    float next()
    {
        constexpr float edge = 2.0f / static_cast<float> (N);
        auto sum = 0.0f;
        for (std::size_t i = 0; i < N; ++i)
        {
            const auto before = phase[i], after = before + increment[i];
            if (before < 0.5 && after >= 0.5)
                steps.addStep (static_cast<float> ((0.5 - before) / increment[i]), -edge);
            if (after >= 1.0)
                steps.addStep (static_cast<float> ((1.0 - before) / increment[i]), edge);
            phase[i] = after >= 1.0 ? after - 1.0 : after;
            sum += phase[i] < 0.5 ? 1.0f : -1.0f;
        }
        return steps.next (sum / static_cast<float> (N));
    }
};

template <std::size_t N>
void expectSameAsPlainSquares (const std::array<float, N>& hz)
{
    for (const double rate : { 22050.0, 44100.0, 96000.0, 192000.0 })
        for (const float tuning : { -24.0f, -7.0f, 0.0f, 12.0f, 24.0f })
        {
            SquareBank<N> bank (hz);
            bank.setRate (rate);
            bank.tune (drumTuningRatio (tuning));
            PlainSquares<N> plain (hz, drumTuningRatio (tuning), rate);

            // A second of sound, retuned a fifth up halfway, as a new hit on a ringing hat does.
            const auto length = static_cast<int> (rate);
            for (int i = 0; i < length; ++i)
            {
                if (i == length / 2)
                {
                    bank.tune (drumTuningRatio (tuning + 7.0f));
                    plain.retune (hz, drumTuningRatio (tuning + 7.0f), rate);
                }
                const auto expected = plain.next(), seen = bank.next();
                ASSERT_EQ (std::bit_cast<std::uint32_t> (seen), std::bit_cast<std::uint32_t> (expected))
                    << N << " squares at " << rate << " Hz, tuned " << tuning << ", sample " << i;
            }
        }
}
} // namespace

// The bank only looks at the squares one by one on a sample where one of them has an edge; every sample it gives
// must still be the one the plain square-by-square sum gives. Six squares and two take the paired path, three the
// one-at-a-time one.
TEST (MetallicDrums, SquareBankGivesThePlainSumBitForBit)
{
    expectSameAsPlainSquares (hatSquareFrequencies);
    expectSameAsPlainSquares (std::array { 540.0f, 800.0f });
    expectSameAsPlainSquares (std::array { 3000.0f, 123.4f, 7777.0f });
}

// The same open hat and cymbal at 44.1, 48 and 96 kHz: the energy of a hit in octave bands from 125 Hz to 8 kHz
// within half a decibel. The old resonator drifted by 2 to 4 dB in the upper bands at 96 kHz.
TEST (MetallicDrums, HatAndCymbalCarryTheSameEnergyPerOctaveAtEveryCommonRate)
{
    for (const char* name : { "OpenHat", "Cymbal" })
    {
        const auto& v = *std::find_if (allDrumVoices().begin(), allDrumVoices().end(), [&] (const auto& d) { return d.name == name; });
        const auto octaves = [&] (double rate)
        {
            auto voice = v.make();
            voice->prepare (rate, 512);
            hit (*voice, 1.0f, 0.0f, 0.5f);
            return octaveBandEnergies (renderVoice (*voice, (int) (rate * 1.2)), rate, 125.0, 6);
        };

        const auto reference = octaves (44100.0);
        for (const double rate : { 48000.0, 96000.0 })
        {
            const auto seen = octaves (rate);
            for (size_t b = 0; b < seen.size(); ++b)
                EXPECT_NEAR (10.0 * std::log10 (seen[b] / reference[b]), 0.0, 0.5)
                    << name << " at " << rate << " Hz, octave from " << 125 * (1 << b) << " Hz";
        }
    }
}
