/*
 * Tests for an ADSR envelope and an accent envelope, each driven sample by sample through
 * process() after noteOn() or trigger(). Helpers build each envelope prepared at a given rate,
 * with times given in seconds. Each test then counts calls, reads stages and levels, and checks
 * the derived coefficients against values worked out from those times.
 */
#include "dsp/ADSREnvelope.h"
#include "dsp/AccentEnvelope.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Prepares at the rate with a 512-sample block, then applies all four settings; times are in
// seconds and sustain is a level.
ADSREnvelope preparedAdsr (double rate, float attack, float decay, float sustain, float release)
{
    ADSREnvelope env;
    env.prepare (rate, 512);
    env.setAttack (attack);
    env.setDecay (decay);
    env.setSustain (sustain);
    env.setRelease (release);
    return env;
}

// Same pattern as preparedAdsr; decay is in seconds and amount is the envelope's unaccented peak.
AccentEnvelope preparedAccent (double rate, float amount, float decay)
{
    AccentEnvelope env;
    env.prepare (rate, 512);
    env.setAmount (amount);
    env.setDecay (decay);
    return env;
}
} // namespace

TEST (ADSREnvelope, TenMillisecondAttackPeaksOnTheCallThatCompletesTenMilliseconds)
{
    struct Case { double rate; int calls; };
    // The attack takes rate × 0.01 samples: 441 at 44.1 kHz and 480 at 48 kHz.
    for (const auto c : { Case { 44100.0, 441 }, Case { 48000.0, 480 } })
    {
        auto env = preparedAdsr (c.rate, 0.01f, 0.3f, 0.5f, 0.3f);
        env.noteOn();
        int calls = 0;
        float out = 0.0f;
        // The loop stops at 10000 calls, so an attack that never ends fails the count instead of
        // hanging.
        while (env.getStage() == ADSREnvelope::Attack && calls < 10000)
        {
            out = env.process();
            ++calls;
        }
        EXPECT_EQ (calls, c.calls) << "at " << c.rate << " Hz";
        EXPECT_EQ (out, 1.0f);
        EXPECT_EQ (env.getStage(), ADSREnvelope::Decay);
    }
}

TEST (ADSREnvelope, DecaysToSustainHoldsAndReleasesToIdle)
{
    auto env = preparedAdsr (44100.0, 0.001f, 0.01f, 0.4f, 0.01f);
    env.noteOn();
    int calls = 0;
    // The post-increment counts the call that finds the stage already at Sustain.
    while (env.getStage() != ADSREnvelope::Sustain && calls++ < 100000)
        env.process();
    EXPECT_EQ (env.getLevel(), 0.4f);
    // A 10 ms time constant aims 0.0001 below 0.4 and stops 0.0001 above it: ln(0.6 / 0.0002) = 8 constants.
    EXPECT_NEAR (calls, 44 + 8.0 * 441, 10);

    env.setSustain (0.7f);
    EXPECT_EQ (env.process(), 0.7f) << "a new sustain level is heard at once";

    env.noteOff();
    EXPECT_EQ (env.getStage(), ADSREnvelope::Release);
    calls = 0;
    while (env.isActive() && calls++ < 100000)
        env.process();
    // A one-pole curve needs ln(start gap / end gap) time constants: 441 × ln(0.7001 / 0.0002) is
    // about 3600 calls.
    EXPECT_NEAR (calls, 441.0 * std::log (0.7001 / 0.0002), 3) << "release time constant 10 ms";
    EXPECT_EQ (env.getLevel(), 0.0f);
    EXPECT_EQ (env.process(), 0.0f);
}

// The decay already sits at a sustain of 1, so it finishes on its first step.
TEST (ADSREnvelope, FullSustainEndsTheDecayOnItsFirstSample)
{
    auto env = preparedAdsr (44100.0, 0.001f, 1.0f, 1.0f, 0.3f);
    env.noteOn();
    while (env.getStage() == ADSREnvelope::Attack)
        env.process();
    EXPECT_EQ (env.process(), 1.0f);
    EXPECT_EQ (env.getStage(), ADSREnvelope::Sustain);
    EXPECT_EQ (env.process(), 1.0f);
}

TEST (ADSREnvelope, NoteOnDuringReleaseRisesFromTheCurrentLevel)
{
    auto env = preparedAdsr (44100.0, 0.01f, 0.3f, 0.5f, 0.3f);
    env.noteOn();
    // 600 calls take the 441-sample attack and 159 samples of a 300 ms decay, leaving the level
    // near the top.
    for (int i = 0; i < 600; ++i)
        env.process();
    env.noteOff();
    for (int i = 0; i < 100; ++i)
        env.process();
    const float before = env.getLevel();
    ASSERT_GT (before, 0.3f);

    env.noteOn();
    EXPECT_EQ (env.getStage(), ADSREnvelope::Attack);
    // A new attack climbs from the current level by the same 1/441 step as from zero.
    EXPECT_FLOAT_EQ (env.process(), before + 1.0f / 441.0f);
}

TEST (ADSREnvelope, NoteOffWhileIdleStaysIdle)
{
    auto env = preparedAdsr (44100.0, 0.01f, 0.3f, 0.5f, 0.3f);
    env.noteOff();
    EXPECT_FALSE (env.isActive());
    EXPECT_EQ (env.getStage(), ADSREnvelope::Idle);
    EXPECT_EQ (env.process(), 0.0f);
}

TEST (ADSREnvelope, ZeroAndNegativeTimesBecomeOneSampleAndSustainIsClamped)
{
    auto env = preparedAdsr (44100.0, 0.0f, -1.0f, 1.5f, 0.0f);
    // A zero attack becomes one sample, so each step adds the whole distance of 1.
    EXPECT_EQ (env.getAttackIncrement(), 1.0f);
    // 1 - e^-1 is the coefficient of a one-sample time constant, used for the negative decay and
    // the zero release alike.
    EXPECT_FLOAT_EQ (env.getDecayCoefficient(), 1.0f - std::exp (-1.0f));
    EXPECT_FLOAT_EQ (env.getReleaseCoefficient(), 1.0f - std::exp (-1.0f));
    // Sustain is clamped to [0, 1]: 1.5 reads back as 1, and -0.2 as 0.
    EXPECT_EQ (env.getSustain(), 1.0f);
    env.setSustain (-0.2f);
    EXPECT_EQ (env.getSustain(), 0.0f);

    env.noteOn();
    EXPECT_EQ (env.process(), 1.0f) << "a one-sample attack";
}

TEST (ADSREnvelope, ResetSilencesWithoutTouchingSettings)
{
    auto env = preparedAdsr (44100.0, 0.01f, 0.3f, 0.5f, 0.3f);
    env.noteOn();
    env.process();
    env.reset();
    EXPECT_FALSE (env.isActive());
    EXPECT_EQ (env.getLevel(), 0.0f);
    EXPECT_EQ (env.getSustain(), 0.5f);
    // The 10 ms attack still gives 1/441 per step after reset.
    EXPECT_FLOAT_EQ (env.getAttackIncrement(), 1.0f / 441.0f);
}

TEST (AccentEnvelope, ZeroAmountPeaksAtZeroOnTheFirstSampleAndIdlesOnTheNext)
{
    auto env = preparedAccent (44100.0, 0.0f, 0.3f);
    // With amount 0 the peak is 0, so the first sample is the whole attack.
    env.trigger (false, 1.0f, 1.0f);
    EXPECT_EQ (env.process(), 0.0f);
    EXPECT_EQ (env.getStage(), AccentEnvelope::Decay);
    EXPECT_EQ (env.process(), 0.0f);
    EXPECT_FALSE (env.isActive());
}

TEST (AccentEnvelope, PeakIsTheAmountRaisedByAccentMoreSoAtHighResonance)
{
    struct Case { bool accent; float amount, accentLevel, resonance, peak; };
    // Every case fits peak = amount + accentLevel × (1 + resonance) / 2 when accented, and amount
    // alone when not: 0.2 + 0.5 × 1.6 / 2 = 0.6.
    const Case cases[] = {
        { true, 0.5f, 1.0f, 1.0f, 1.5f },  { true, 0.5f, 1.0f, 0.0f, 1.0f }, { true, 1.0f, 1.0f, 1.0f, 2.0f },
        { true, 0.2f, 0.5f, 0.6f, 0.6f },  { false, 0.5f, 1.0f, 1.0f, 0.5f },
    };
    for (const auto& c : cases)
    {
        auto env = preparedAccent (44100.0, c.amount, 0.3f);
        env.trigger (c.accent, c.accentLevel, c.resonance);
        EXPECT_FLOAT_EQ (env.getPeak(), c.peak)
            << (c.accent ? "accented" : "plain") << ", amount " << c.amount << ", level " << c.accentLevel
            << ", resonance " << c.resonance;

        // The attack lands exactly on the peak within about a millisecond.
        int calls = 0;
        float out = 0.0f;
        // The post-increment keeps calls counting the samples the attack took.
        while (env.getStage() == AccentEnvelope::Attack && calls++ < 1000)
            out = env.process();
        EXPECT_EQ (out, c.peak);
        EXPECT_LE (calls, 60) << "1 ms is 44 samples";
    }
}

// The voice sets the decay every host block: how often must not change an accented note's sweep, while a plain
// note follows a new decay at once.
TEST (AccentEnvelope, AccentedDecayKeepsTwentyMillisecondsThroughSetDecay)
{
    // An accented note decays to 1% (e^-4.6) in 20 ms; a plain one does so in the 1 s decay set
    // below.
    const float accentedRate = std::exp (-4.6f / (44100.0f * 0.02f));
    const float normalRate = std::exp (-4.6f / 44100.0f);
    for (const bool accent : { true, false })
    {
        SCOPED_TRACE (accent ? "accented" : "plain");
        auto env = preparedAccent (44100.0, 0.5f, 0.3f);
        env.trigger (accent, 1.0f, 1.0f);
        EXPECT_EQ (env.isAccented(), accent);

        while (env.getStage() == AccentEnvelope::Attack)
            env.process();
        const float start = env.getLevel();

        env.setDecay (1.0f);
        const float rate = accent ? accentedRate : normalRate;
        // The accented note keeps its 20 ms rate even after setDecay, while the stored multiplier
        // follows the new decay.
        EXPECT_FLOAT_EQ (env.getActiveDecayMultiplier(), rate);
        EXPECT_FLOAT_EQ (env.getDecayMultiplier(), normalRate);
        EXPECT_FLOAT_EQ (env.process(), start * rate);

        // The next plain note decays at the new normal rate.
        env.noteOn();
        EXPECT_FLOAT_EQ (env.getActiveDecayMultiplier(), normalRate);
    }
}

TEST (AccentEnvelope, NormalDecayFallsToOnePercentInTheDecayTime)
{
    auto env = preparedAccent (44100.0, 1.0f, 0.1f);
    env.noteOn();
    while (env.getStage() == AccentEnvelope::Attack)
        env.process();
    // 4410 samples is 0.1 s, one full decay time, so the level falls from 1 to e^-4.6, about 0.01.
    for (int i = 0; i < 4410; ++i)
        env.process();
    EXPECT_NEAR (env.getLevel(), std::exp (-4.6f), 1e-4f) << "0.1 s after the peak";
}

TEST (AccentEnvelope, NoteOffChangesNothingAndDecayTimeHasAOneMillisecondFloor)
{
    auto env = preparedAccent (44100.0, 0.5f, 0.3f);
    env.noteOn();
    env.process();
    const float level = env.getLevel();
    env.noteOff();
    // noteOff leaves the envelope in its attack, at the same level.
    EXPECT_EQ (env.getStage(), AccentEnvelope::Attack);
    EXPECT_EQ (env.getLevel(), level);

    env.setDecay (0.0f);
    // A decay of 0 is raised to 1 ms, and the amount is clamped to [0, 1].
    EXPECT_FLOAT_EQ (env.getDecayTime(), 0.001f);
    env.setAmount (3.0f);
    EXPECT_EQ (env.getAmount(), 1.0f);
    env.setAmount (-1.0f);
    EXPECT_EQ (env.getAmount(), 0.0f);
}

TEST (AccentEnvelope, RetriggerRisesFromTheCurrentLevel)
{
    auto env = preparedAccent (44100.0, 0.8f, 0.3f);
    env.noteOn();
    // 2000 samples is about 45 ms: well past the attack and partway into the 300 ms decay.
    for (int i = 0; i < 2000; ++i)
        env.process();
    const float level = env.getLevel();
    ASSERT_GT (level, 0.1f);
    // A plain trigger with zero accent level starts a new attack from the current level rather
    // than from zero.
    env.trigger (false, 0.0f, 0.0f);
    EXPECT_GT (env.process(), level);
}
