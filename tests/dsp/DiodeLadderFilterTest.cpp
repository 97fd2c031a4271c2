#include "dsp/DiodeLadderFilter.h"
#include "dsp/PolyBLEPOscillator.h"
#include "support/DrumVoiceTesting.h"
#include "support/Spectrum.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <tuple>
#include <vector>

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

// Over the lower half of the range the input is boosted by 1 + k / 2 (k = 3.95 x resonance) to win back part of
// the pass band, as it always was. Over the upper half the boost gives way to half the input and a 2.5-fold output,
// which drive uses up: small signals settle at c x drive x input x output / (1 + k).
TEST (DiodeLadderFilter, GainStagingFollowsTheResonanceAndTheDrive)
{
    struct Case { float resonance, drive, input, output; };
    const Case cases[] = {
        { 0.0f, 1.0f, 1.0f, 1.0f },       { 0.25f, 1.0f, 1.49375f, 1.0f }, { 0.5f, 1.0f, 1.9875f, 1.0f },
        { 0.5f, 7.0f, 1.9875f, 1.0f },    { 0.75f, 1.0f, std::pow (2.48125f, 0.75f) * std::pow (0.5f, 0.25f), std::pow (2.5f, 0.25f) },
        { 1.0f, 1.0f, 0.5f, 2.5f },       { 1.0f, 2.0f, 0.5f, 1.25f },     { 1.0f, 4.0f, 0.5f, 1.0f },
    };
    for (const auto& c : cases)
    {
        auto filter = preparedFilter (44100.0, 1000.0f, c.resonance, c.drive);
        EXPECT_NEAR (filter.getInputGain(), c.input, 1e-4f) << "resonance " << c.resonance;
        EXPECT_NEAR (filter.getOutputGain(), c.output, 1e-4f) << "resonance " << c.resonance << ", drive " << c.drive;

        const float small = 1e-4f; // deep in the saturator's linear middle
        const float expected = small * c.drive * c.input * c.output / (1.0f + 3.95f * c.resonance);
        EXPECT_NEAR (settle (filter, small, 50000), expected, expected * 1e-3f) << "resonance " << c.resonance;
    }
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

namespace
{
// Milliseconds after a saw edge (full scale: a step from +1 to -1 that then holds) until the ringing about the
// settled value stays 60 dB under its largest swing.
double ringingAfterSawEdge (double rate, float resonance, float cutoff = 1000.0f, float size = 1.0f, double seconds = 0.6)
{
    auto filter = preparedFilter (rate, cutoff, resonance);
    settle (filter, size, (int) (0.1 * rate));
    std::vector<float> out ((size_t) (seconds * rate));
    for (auto& s : out)
        s = filter.process (-size);

    const auto settled = out.back();
    float largest = 0.0f;
    for (auto s : out)
        largest = std::max (largest, std::abs (s - settled));
    size_t last = 0;
    for (size_t i = 0; i < out.size(); ++i)
        if (std::abs (out[i] - settled) > largest * 1e-3f)
            last = i;
    return 1000.0 * (double) last / rate;
}
} // namespace

TEST (DiodeLadderFilter, TopOfTheResonanceRangeRingsForHundredsOfCyclesWhileTheLowerHalfStaysDamped)
{
    for (const double rate : { 44100.0, 96000.0 })
    {
        EXPECT_GT (ringingAfterSawEdge (rate, 1.0f), 120.0) << rate << " Hz: full resonance, 1 kHz cutoff";
        EXPECT_LT (ringingAfterSawEdge (rate, 0.5f), 8.0) << rate << " Hz: half resonance";
    }
}

// At a bass cutoff hundreds of cycles would be seconds of drone under the next notes: below 200 Hz full resonance
// dies away 60 dB within about a second, while from 250 Hz up it still rings for hundreds of cycles. A quiet edge, so
// the saturator stays in its straight middle and the loop alone sets the ring.
TEST (DiodeLadderFilter, FullResonanceRingsAboutASecondAtMostAtABassCutoff)
{
    for (const double rate : { 44100.0, 96000.0 })
    {
        for (const float cutoff : { 40.0f, 60.0f, 125.0f, 180.0f, 199.0f })
            EXPECT_LE (ringingAfterSawEdge (rate, 1.0f, cutoff, 0.1f, 3.0), 1050.0) << rate << " Hz, cutoff " << cutoff;
        for (const float cutoff : { 250.0f, 500.0f, 2000.0f })
            EXPECT_GE (ringingAfterSawEdge (rate, 1.0f, cutoff, 0.1f, 3.0) * cutoff / 1000.0, 300.0)
                << rate << " Hz, cutoff " << cutoff << " (cycles)";
    }
}

TEST (DiodeLadderFilter, FullResonanceLiftsTheCutoffTwentyDecibelsOverThePassBandForAFullScaleSaw)
{
    // A 55 Hz saw at full scale into a 1 kHz cutoff: its 18th harmonic (990 Hz) against its fundamental, each
    // measured as output over input. With the saturator choking the loop this was about +4 dB at full resonance;
    // at half resonance the four poles still take 11 dB off at the cutoff, as they always did.
    constexpr double rate = 44100.0;
    PolyBLEPOscillator osc;
    osc.prepare (rate, 512);
    osc.setFrequency (55.0f);

    for (const auto& [resonance, atLeast, atMost] : { std::tuple { 1.0f, 20.0, 40.0 }, std::tuple { 0.5f, -12.0, -10.0 } })
    {
        auto filter = preparedFilter (rate, 1000.0f, resonance);
        std::vector<float> in, out;
        for (int i = 0; i < 2 * (int) rate; ++i)
        {
            const auto x = osc.process();
            const auto y = filter.process (x);
            if (i >= (int) rate)
            {
                in.push_back (x);
                out.push_back (y);
            }
        }
        const auto gain = [&] (double hz) { return toneMagnitude (out, hz, rate) / toneMagnitude (in, hz, rate); };
        const auto peak = 20.0 * std::log10 (gain (990.0) / gain (55.0));
        EXPECT_GT (peak, atLeast) << "resonance " << resonance;
        EXPECT_LT (peak, atMost) << "resonance " << resonance;
    }
}

// The saturator turns a full-scale saw into harmonics well above half the rate. Running the ladder at twice the rate
// filters them out before they fold back: every line that is not a harmonic stays 70 dB under the fundamental (at
// the plain rate the loudest was -52 dB at middle C and -35 dB three octaves up).
TEST (DiodeLadderFilter, SaturatorAddsNoFoldedHarmonicsWithTheFilterWideOpen)
{
    constexpr double rate = 44100.0;
    for (const float hz : { 261.63f, 1046.5f, 2093.0f })
    {
        PolyBLEPOscillator osc;
        osc.prepare (rate, 512);
        osc.setFrequency (hz);
        auto filter = preparedFilter (rate, 20000.0f, 0.0f);
        for (int i = 0; i < 4410; ++i)
            filter.process (osc.process());
        std::vector<float> out (65536);
        for (auto& s : out)
            s = filter.process (osc.process());
        EXPECT_LT (strongestAliasDecibels (out, rate, hz), -70.0) << hz << " Hz";
    }
}

TEST (DiodeLadderFilter, StaysBoundedAndFallsSilentAtEveryRateAndDrive)
{
    const juce::ScopedNoDenormals noDenormals;
    for (const double rate : { 22050.0, 192000.0 })
        for (const float cutoff : { 60.0f, 20000.0f })
            for (const float drive : { 1.0f, 10.0f })
            {
                auto filter = preparedFilter (rate, cutoff, 1.0f, drive);
                PolyBLEPOscillator osc;
                osc.prepare (rate, 512);
                osc.setFrequency (110.0f);
                float loudest = 0.0f;
                for (int i = 0; i < (int) (0.3 * rate); ++i)
                    loudest = std::max (loudest, std::abs (filter.process (4.0f * osc.process())));
                float tail = 0.0f;
                const int silence = (int) (rate * (1.0 + 800.0 / cutoff));
                for (int i = 0; i < silence; ++i)
                {
                    const auto out = filter.process (0.0f);
                    ASSERT_TRUE (std::isfinite (out));
                    loudest = std::max (loudest, std::abs (out));
                    if (i >= silence - 1000)
                        tail = std::max (tail, std::abs (out));
                }
                SCOPED_TRACE (juce::String (rate) + " Hz, cutoff " + juce::String (cutoff) + ", drive " + juce::String (drive));
                EXPECT_LT (loudest, 3.0f);
                EXPECT_LT (tail, 1e-6f);
            }
}

TEST (DiodeLadderFilter, StretchMatchesSampleBySampleProcessingToTheBit)
{
    // A swept cutoff that runs past both ends of its range, over more samples than one stretch holds.
    struct Case { double rate; float resonance, drive; int length; };
    const Case cases[] = { { 44100.0, 1.0f, 1.0f, 200 }, { 96000.0, 0.6f, 4.0f, 129 }, { 22050.0, 0.0f, 1.0f, 1 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        auto single = preparedFilter (c.rate, 1000.0f, c.resonance, c.drive);
        auto stretch = preparedFilter (c.rate, 1000.0f, c.resonance, c.drive);
        auto handedOver = preparedFilter (c.rate, 1000.0f, c.resonance, c.drive);

        std::vector<float> input, cutoffs, expected, seen ((size_t) c.length);
        for (int i = 0; i < c.length; ++i)
        {
            input.push_back (std::sin (0.07f * (float) i) + ((i / 10) % 2 == 0 ? 0.8f : -0.8f));
            cutoffs.push_back (std::exp2 (3.0f + 14.0f * (float) i / 100.0f)); // 8 Hz and up, well past 0.45 x rate
            single.setCutoff (cutoffs.back());
            expected.push_back (single.process (input.back()));
        }
        stretch.processStretch (input.data(), cutoffs.data(), seen.data(), c.length);
        // The same handed to a sink, a piece of at most maxStretch at a time, each sample in order and once.
        std::vector<float> sunk;
        for (int done = 0; done < c.length; done += DiodeLadderFilter::maxStretch)
        {
            const int piece = std::min (DiodeLadderFilter::maxStretch, c.length - done);
            handedOver.processStretch (input.data() + done, cutoffs.data() + done, piece, [&] (size_t i, float y)
            {
                EXPECT_EQ (sunk.size(), (size_t) done + i);
                sunk.push_back (y);
            });
        }

        ASSERT_EQ (sunk.size(), seen.size());
        for (size_t i = 0; i < seen.size(); ++i)
        {
            ASSERT_EQ (std::bit_cast<uint32_t> (seen[i]), std::bit_cast<uint32_t> (expected[i])) << "sample " << i;
            ASSERT_EQ (std::bit_cast<uint32_t> (sunk[i]), std::bit_cast<uint32_t> (expected[i])) << "sample " << i;
        }
        EXPECT_EQ (stretch.getCutoff(), single.getCutoff());
        EXPECT_EQ (stretch.getStageState(), single.getStageState());
        EXPECT_EQ (handedOver.getCutoff(), single.getCutoff());
        EXPECT_EQ (handedOver.getStageState(), single.getStageState());
    }
}
