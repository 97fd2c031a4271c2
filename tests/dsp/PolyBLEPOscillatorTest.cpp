#include "dsp/PolyBLEPOscillator.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (PolyBLEPOscillator, SawAt480HzAnd48kHzStartsAtZeroAndWrapsAfter100Samples)
{
    PolyBLEPOscillator osc;
    osc.prepare (48000.0, 512);
    osc.setFrequency (480.0f);
    EXPECT_DOUBLE_EQ (osc.getPhaseIncrement(), 0.01);

    // -1 from the naive ramp minus the residual -1 at the edge.
    EXPECT_FLOAT_EQ (osc.process(), 0.0f);
    for (int i = 1; i < 100; ++i)
        osc.process();
    EXPECT_NEAR (osc.getPhase(), 0.0, 1e-12) << "one whole cycle of 100 samples";
}

TEST (PolyBLEPOscillator, BeforeAnyPrepareOrFrequencyTheSawHoldsAtMinusOne)
{
    PolyBLEPOscillator osc;
    EXPECT_EQ (osc.getPhaseIncrement(), 0.0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (osc.process(), -1.0f) << "sample " << i;
}

TEST (PolyBLEPOscillator, ResidualIsMinusOneAtTheEdgeTendsToPlusOneBeforeItAndVanishesWithoutIncrement)
{
    for (const float dt : { 0.001f, 0.01f, 0.3f })
    {
        EXPECT_FLOAT_EQ (PolyBLEPOscillator::polyBlep (0.0f, dt), -1.0f) << "dt " << dt;
        // (1 + x)^2 with x = (t - 1) / dt: a quarter half-way into the edge, nearly 1 right before it.
        EXPECT_NEAR (PolyBLEPOscillator::polyBlep (1.0f - dt * 0.5f, dt), 0.25f, 1e-4f) << "dt " << dt;
        EXPECT_NEAR (PolyBLEPOscillator::polyBlep (1.0f - dt * 0.01f, dt), 1.0f, 0.021f) << "dt " << dt;
        EXPECT_EQ (PolyBLEPOscillator::polyBlep (0.5f, dt), 0.0f) << "away from an edge, dt " << dt;
    }

    for (const float t : { 0.0f, 0.25f, 0.999f })
    {
        EXPECT_EQ (PolyBLEPOscillator::polyBlep (t, 0.0f), 0.0f) << "t " << t;
        EXPECT_EQ (PolyBLEPOscillator::polyBlep (t, -0.01f), 0.0f) << "t " << t;
    }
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
    osc.prepare (44100.0, 512);
    osc.setFrequency (441.0f);
    osc.setWaveform (7);
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ (osc.process(), 0.0f) << "sample " << i;
    EXPECT_NEAR (osc.getPhase(), 0.5, 1e-9) << "50 samples of 0.01 cycles";
}

TEST (PolyBLEPOscillator, SineReachesOneAtAQuarterCycle)
{
    PolyBLEPOscillator osc;
    osc.prepare (400.0, 512);
    osc.setFrequency (100.0f); // a quarter cycle per sample
    osc.setWaveform (PolyBLEPOscillator::Sine);
    EXPECT_NEAR (osc.process(), 0.0f, 1e-6f);
    EXPECT_NEAR (osc.process(), 1.0f, 1e-6f);
    EXPECT_NEAR (osc.process(), 0.0f, 1e-6f);
    EXPECT_NEAR (osc.process(), -1.0f, 1e-6f);
}

TEST (PolyBLEPOscillator, EveryWaveformStaysWithinUnityAroundItsEdges)
{
    for (const int waveform : { 0, 1, 2, 3 })
    {
        PolyBLEPOscillator osc;
        osc.prepare (44100.0, 512);
        osc.setFrequency (2000.0f);
        osc.setWaveform (waveform);
        osc.setPulseWidth (0.2f);
        for (int i = 0; i < 2000; ++i)
        {
            const float s = osc.process();
            ASSERT_LE (std::abs (s), 1.0f + 1e-5f) << "waveform " << waveform << ", sample " << i;
        }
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
