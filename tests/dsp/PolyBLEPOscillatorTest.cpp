#include "dsp/PolyBLEPOscillator.h"
#include "support/Spectrum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

TEST (PolyBLEPOscillator, OutputLagsThePhaseByTheStepLatencyAndWrapsAfter100Samples)
{
    PolyBLEPOscillator osc;
    osc.prepare (48000.0, 512);
    osc.setFrequency (480.0f);
    EXPECT_DOUBLE_EQ (osc.getPhaseIncrement(), 0.01);

    // The first 16 samples come from before the start, where the saw is taken to have rested on its first value;
    // then the ramp follows 16 samples late. Half a cycle away from the edge the correction has died out.
    std::vector<float> out;
    for (int i = 0; i < 200; ++i)
        out.push_back (osc.process());
    for (int i = 0; i < PolyBLEPOscillator::latency; ++i)
        ASSERT_EQ (out[(size_t) i], -1.0f) << "sample " << i;
    EXPECT_NEAR (out[16 + 50], 0.0f, 1e-5f) << "phase 0.5: the middle of the ramp";
    EXPECT_NEAR (out[16 + 125], -0.5f, 1e-5f) << "phase 0.25 of the second cycle";
    EXPECT_NEAR (osc.getPhase(), 0.0, 1e-12) << "two whole cycles of 100 samples";
}

TEST (PolyBLEPOscillator, BeforeAnyPrepareOrFrequencyTheSawHoldsAtMinusOne)
{
    PolyBLEPOscillator osc;
    EXPECT_EQ (osc.getPhaseIncrement(), 0.0);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ (osc.process(), -1.0f) << "sample " << i;
}

// Every harmonic of the naive wave above half the rate folds back between the true ones. With the band-limited steps
// each of those lines stays 90 dB under the fundamental; the naive saw has them at about -20 dB, the two-sample
// polynomial residual at -30 to -60 dB.
TEST (PolyBLEPOscillator, FoldedHarmonicsStayNinetyDecibelsUnderTheFundamental)
{
    constexpr double rate = 44100.0;
    struct Case { int waveform; float hz; float width; };
    for (const auto c : { Case { PolyBLEPOscillator::Saw, 2093.0f, 0.5f }, Case { PolyBLEPOscillator::Saw, 261.63f, 0.5f },
                          Case { PolyBLEPOscillator::Square, 1046.5f, 0.5f }, Case { PolyBLEPOscillator::Pulse, 2093.0f, 0.1f } })
    {
        PolyBLEPOscillator osc;
        osc.setWaveform (c.waveform);
        osc.setPulseWidth (c.width);
        osc.prepare (rate, 512);
        osc.setFrequency (c.hz);
        std::vector<float> out (65536);
        for (auto& s : out)
            s = osc.process();

        EXPECT_LT (strongestAliasDecibels (out, rate, c.hz), -90.0) << "waveform " << c.waveform << " at " << c.hz << " Hz";
    }
}

TEST (PolyBLEPOscillator, ChangingTheWaveformIsABandLimitedStepAtThatSample)
{
    // Saw to square at phase 0.25: the naive wave jumps from -0.5 to +1 there. Like every edge, the jump comes out
    // band-limited and centred on its sample, which therefore sits half-way, at 0.25, with a ripple of under a tenth
    // of the jump on either side; from 16 samples on nothing of the correction is left and the square holds exactly
    // until 16 samples before its own edge at phase 0.5 (sample 200).
    PolyBLEPOscillator osc;
    osc.prepare (400.0, 512);
    osc.setFrequency (1.0f); // a quarter cycle takes 100 samples
    std::vector<float> out;
    for (int i = 0; i < 100; ++i)
        out.push_back (osc.process());
    osc.setWaveform (PolyBLEPOscillator::Square);
    for (int i = 0; i < 150; ++i)
        out.push_back (osc.process());

    const auto at = [&] (int sample) { return out[(size_t) (sample + PolyBLEPOscillator::latency)]; };
    EXPECT_NEAR (at (99), -0.5f, 0.15f) << "the saw just before, with the first ripple of the step";
    EXPECT_NEAR (at (100), 0.25f, 1e-3f);
    EXPECT_NEAR (at (101), 1.0f, 0.15f);
    for (int i = 116; i < 184; ++i)
        ASSERT_EQ (at (i), 1.0f) << "sample " << i;
}

TEST (PolyBLEPOscillator, PulseWidthIsClampedToOnePercentFromEitherEnd)
{
    struct Case { float in, stored; };
    for (const auto c : { Case { 1.5f, 0.99f }, Case { -1.0f, 0.01f }, Case { 0.3f, 0.3f }, Case { 0.99f, 0.99f } })
    {
        PolyBLEPOscillator osc;
        osc.setPulseWidth (c.in);
        EXPECT_FLOAT_EQ (osc.getPulseWidth(), c.stored) << "set " << c.in;
    }
}

TEST (PolyBLEPOscillator, SquareAndHalfWidthPulseAreTheSameWave)
{
    PolyBLEPOscillator square, pulse;
    for (auto* osc : { &square, &pulse })
    {
        osc->prepare (44100.0, 512);
        osc->setFrequency (1234.5f);
    }
    square.setWaveform (PolyBLEPOscillator::Square);
    pulse.setWaveform (PolyBLEPOscillator::Pulse);
    pulse.setPulseWidth (0.5f);

    for (int i = 0; i < 1000; ++i)
        ASSERT_FLOAT_EQ (square.process(), pulse.process()) << "sample " << i;
}

TEST (PolyBLEPOscillator, UnknownWaveformIsSilentWhileThePhaseRuns)
{
    PolyBLEPOscillator osc;
    osc.setWaveform (7);
    osc.prepare (44100.0, 512);
    osc.setFrequency (441.0f);
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ (osc.process(), 0.0f) << "sample " << i;
    EXPECT_NEAR (osc.getPhase(), 0.5, 1e-9) << "50 samples of 0.01 cycles";
}

TEST (PolyBLEPOscillator, SineReachesOneAtAQuarterCycle)
{
    PolyBLEPOscillator osc;
    osc.setWaveform (PolyBLEPOscillator::Sine);
    osc.prepare (400.0, 512);
    osc.setFrequency (100.0f); // a quarter cycle per sample
    for (int i = 0; i < PolyBLEPOscillator::latency; ++i)
        osc.process();
    EXPECT_NEAR (osc.process(), 0.0f, 1e-6f);
    EXPECT_NEAR (osc.process(), 1.0f, 1e-6f);
    EXPECT_NEAR (osc.process(), 0.0f, 1e-6f);
    EXPECT_NEAR (osc.process(), -1.0f, 1e-6f);
}

// A band-limited edge overshoots like any low-passed step (the Gibbs ripple), by about 9 % of its jump of 2; two
// edges close together can add their ripples. The pulse sits on zero, between 2 - 2 x width and -2 x width.
TEST (PolyBLEPOscillator, EveryWaveformOvershootsItsEdgesByNoMoreThanAQuarter)
{
    for (const int waveform : { 0, 1, 2, 3 })
    {
        PolyBLEPOscillator osc;
        osc.setWaveform (waveform);
        osc.setPulseWidth (0.2f);
        osc.prepare (44100.0, 512);
        osc.setFrequency (2000.0f);
        const float top = waveform == PolyBLEPOscillator::Pulse ? 1.6f : 1.0f;
        const float bottom = waveform == PolyBLEPOscillator::Pulse ? -0.4f : -1.0f;
        for (int i = 0; i < 2000; ++i)
        {
            const float s = osc.process();
            ASSERT_LE (s, top + 0.25f) << "waveform " << waveform << ", sample " << i;
            ASSERT_GE (s, bottom - 0.25f) << "waveform " << waveform << ", sample " << i;
        }
    }
}

// Whatever the width, a pulse carries no offset: over whole cycles its mean is zero.
TEST (PolyBLEPOscillator, PulseHasNoOffsetAtAnyWidth)
{
    for (const float width : { 0.01f, 0.1f, 0.27f, 0.5f, 0.9f })
    {
        PolyBLEPOscillator osc;
        osc.prepare (44100.0, 512);
        osc.setWaveform (PolyBLEPOscillator::Pulse);
        osc.setPulseWidth (width);
        osc.setFrequency (441.0f); // 100 samples a cycle
        double sum = 0.0;
        for (int i = 0; i < 100 * 100; ++i)
            sum += osc.process();
        EXPECT_NEAR (sum / 10000.0, 0.0, 2.0e-3) << "width " << width;
    }
}

TEST (PolyBLEPOscillator, ResetAndResetPhaseOnlyRewindThePhase)
{
    for (const bool viaResetPhase : { false, true })
    {
        PolyBLEPOscillator osc;
        osc.prepare (44100.0, 512);
        osc.setFrequency (300.0f);
        osc.setPulseWidth (0.2f);
        osc.setWaveform (2);
        for (int i = 0; i < 37; ++i)
            osc.process();
        ASSERT_GT (osc.getPhase(), 0.0);

        if (viaResetPhase)
            osc.resetPhase();
        else
            osc.reset();

        SCOPED_TRACE (viaResetPhase ? "resetPhase" : "reset");
        EXPECT_EQ (osc.getPhase(), 0.0);
        EXPECT_EQ (osc.getFrequency(), 300.0f);
        EXPECT_EQ (osc.getPulseWidth(), 0.2f);
        EXPECT_EQ (osc.getWaveform(), 2);
        EXPECT_DOUBLE_EQ (osc.getPhaseIncrement(), 300.0 / 44100.0);
    }
}

TEST (PolyBLEPOscillator, PrepareKeepsTheFrequencyAndRecomputesTheIncrementForTheNewRate)
{
    PolyBLEPOscillator osc;
    osc.setFrequency (480.0f);
    osc.process();
    osc.prepare (96000.0, 64);
    EXPECT_EQ (osc.getPhase(), 0.0);
    EXPECT_DOUBLE_EQ (osc.getPhaseIncrement(), 0.005);
}

// The top MIDI note tuned up two octaves is about 50 kHz, above a 44.1 kHz rate: one subtraction per sample would
// let the phase climb without end.
TEST (PolyBLEPOscillator, PhaseStaysInsideOneCycleForAPitchAboveTheSampleRate)
{
    PolyBLEPOscillator osc;
    osc.prepare (44100.0, 512);
    osc.setFrequency (50175.0f);
    for (int i = 0; i < 10000; ++i)
    {
        osc.process();
        ASSERT_GE (osc.getPhase(), 0.0) << "sample " << i;
        ASSERT_LT (osc.getPhase(), 1.0) << "sample " << i;
    }
}
