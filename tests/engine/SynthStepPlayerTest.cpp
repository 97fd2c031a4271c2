/*
 * Drives a SynthStepPlayer directly with step-start and gate-end events and checks what it does to
 * the fixture's voice: which note starts and with what accent, how slides hold and glide, and when
 * the gate is let go. The fixture builds a cleared PatternBank and a player that reads it and
 * plays the base fixture's voice, so each test gates only the steps it sets. Events carry a global
 * step number, and the player finds the pattern and step itself through the bank's chain and
 * pattern lengths. Between events the tests render the voice so that envelopes and glides move on.
 */
#include "engine/SynthStepPlayer.h"
#include "support/SynthVoiceFixture.h"

#include <gtest/gtest.h>

namespace
{
struct StepPlayerFixture : SynthVoiceFixture
{
    // resetAll leaves every step ungated, so any note the voice plays comes from a step set by
    // setStep; the rest tests rely on the steps they never set staying ungated.
    StepPlayerFixture() { bank.resetAll(); }

    SynthStep& step (int index, int pattern = 0) { return bank.synthPatterns[(size_t) pattern].steps[(size_t) index]; }

    // The note is stored untransposed, and the pattern's transpose is added when the player starts
    // it, as the first test's 40 + 5 = 45 shows.
    void setStep (int index, int note, bool accent = false, bool slide = false, int pattern = 0)
    {
        auto& s = step (index, pattern);
        s.note = note;
        s.gate = true;
        s.accent = accent;
        s.slide = slide;
    }

    // Tests can start any global step without playing the ones before it, because the event holds
    // only its kind and the step number and the player resolves the rest.
    void start (int64_t globalStep) { player.onStepEvent ({ StepEventKind::StepStart, 0, globalStep }); }
    void gateEnd (int64_t globalStep) { player.onStepEvent ({ StepEventKind::GateEnd, 0, globalStep }); }

    // Render well into the decay so that any new attack would show.
    void settle() { render (2000); }

    // Declared before player, which is built with references to it and to the base fixture's
    // voice, so both already exist when player is constructed.
    PatternBank bank;
    SynthStepPlayer player { bank, voice };
};
} // namespace

TEST (SynthStepPlayer, GatedStepStartsItsTransposedNoteWithItsAccent)
{
    StepPlayerFixture f;
    f.setStep (3, 40, true);
    f.bank.synthPatterns[0].transpose = 5;
    f.start (3);
    EXPECT_EQ (f.voice.getLastNote(), 45);
    EXPECT_TRUE (f.voice.isGateHeld());
    EXPECT_EQ (f.voice.getAmpEnvelope().getStage(), ADSREnvelope::Attack);
    EXPECT_FLOAT_EQ (f.voice.getAccentGain(), 1.3f) << "accent level 0.5";
    EXPECT_TRUE (f.player.isNoteActive());
}

TEST (SynthStepPlayer, TransposedNotesAreClampedToTheMidiRange)
{
    struct Case { int note, transpose, played; };
    // Each case is note plus transpose, held to 0..127: 120 + 24 = 144 gives 127, 5 - 24 = -19
    // gives 0, and 60 - 12 = 48 stays in range.
    for (const auto c : { Case { 120, 24, 127 }, Case { 5, -24, 0 }, Case { 127, 0, 127 }, Case { 60, -12, 48 } })
    {
        StepPlayerFixture f;
        f.setStep (0, c.note);
        f.bank.synthPatterns[0].transpose = c.transpose;
        f.start (0);
        EXPECT_EQ (f.voice.getLastNote(), c.played) << "note " << c.note << ", transpose " << c.transpose;
    }
}

TEST (SynthStepPlayer, StepIsLookedUpThroughTheChainAndThePatternLength)
{
    StepPlayerFixture f;
    // With the chain 2, 7 at 16 steps a bar, bars alternate between the two patterns, and pattern
    // 7 is cut to 12 steps so its step index wraps apart from the bar.
    f.bank.setChain ({ 2, 7 });
    f.bank.synthPatterns[7].length = 12;
    f.setStep (4, 50, false, false, 7);
    // The same step index holds a different note in each pattern, so the played note shows which
    // pattern was read.
    f.setStep (4, 60, false, false, 2);

    // Global step 16 is bar 1, pattern 7; 16 modulo 12 is its step 4.
    f.start (16);
    EXPECT_EQ (f.voice.getLastNote(), 50);
    // Global step 36 is bar 2, back to pattern 2, step 4.
    f.start (36);
    EXPECT_EQ (f.voice.getLastNote(), 60);
}

TEST (SynthStepPlayer, UnslidNoteIsReleasedAtItsGateEnd)
{
    StepPlayerFixture f;
    f.setStep (0, 36);
    f.start (0);
    f.gateEnd (0);
    EXPECT_FALSE (f.voice.isGateHeld());
    EXPECT_EQ (f.voice.getAmpEnvelope().getStage(), ADSREnvelope::Release);
    EXPECT_FALSE (f.player.isNoteActive());
}

TEST (SynthStepPlayer, SlidStepGlidesIntoTheNextGatedStepWithoutAttackOrNewAccent)
{
    StepPlayerFixture f;
    f.setStep (0, 36, false, true);
    f.setStep (1, 48, true);
    f.start (0);
    f.settle();
    f.gateEnd (0);
    EXPECT_TRUE (f.voice.isGateHeld()) << "the slid note holds past its gate end";
    EXPECT_TRUE (f.player.isSlidePending());
    // The stage is read after settling into the decay, so the comparison after start (1) would
    // catch a second attack going back to Attack.
    const int stage = f.voice.getAmpEnvelope().getStage();

    f.start (1);
    EXPECT_TRUE (f.voice.isSliding());
    EXPECT_EQ (f.voice.getSlideTarget(), SynthVoice::noteToFrequency (48));
    EXPECT_EQ (f.voice.getAmpEnvelope().getStage(), stage) << "no second attack";
    EXPECT_EQ (f.voice.getAccentGain(), 1.0f) << "the glided-into step's accent is not applied";
    EXPECT_FALSE (f.player.isSlidePending());

    // 0.06 s at 44100 Hz.
    int samples = 0;
    // Rendering one sample at a time counts the glide in samples, and the 10000 cap ends the loop
    // if the slide never finishes.
    while (f.voice.isSliding() && samples < 10000)
    {
        f.render (1);
        ++samples;
    }
    // The one-sample tolerance allows for the exact sample at which the voice reports the glide as
    // finished.
    EXPECT_NEAR (samples, 2646, 1);
    EXPECT_EQ (f.voice.getCurrentFrequency(), SynthVoice::noteToFrequency (48));

    f.gateEnd (1);
    EXPECT_FALSE (f.voice.isGateHeld()) << "the unslid step 1 ends normally";
}

TEST (SynthStepPlayer, RestAfterASlidStepReleasesTheHeldNoteAtItsStart)
{
    StepPlayerFixture f;
    f.setStep (0, 36, false, true);
    f.start (0);
    f.gateEnd (0);
    ASSERT_TRUE (f.voice.isGateHeld());

    // Step 1 is ungated, so its start releases the note carried over from the slide instead of
    // gliding anywhere.
    f.start (1);
    EXPECT_FALSE (f.voice.isGateHeld());
    EXPECT_EQ (f.voice.getAmpEnvelope().getStage(), ADSREnvelope::Release);
    EXPECT_FALSE (f.player.isNoteActive());
    EXPECT_FALSE (f.player.isSlidePending());
}

TEST (SynthStepPlayer, TwoSlidStepsOnOneNoteSimplyHold)
{
    StepPlayerFixture f;
    f.setStep (0, 43, false, true);
    f.setStep (1, 43, false, true);
    f.start (0);
    f.settle();
    f.gateEnd (0);
    const int stage = f.voice.getAmpEnvelope().getStage();
    // The held note and the new one are the same, so there is nothing to glide to and the envelope
    // keeps its stage.
    f.start (1);
    EXPECT_FALSE (f.voice.isSliding());
    EXPECT_EQ (f.voice.getAmpEnvelope().getStage(), stage);
    f.gateEnd (1);
    // Step 1 is slid as well, so its gate end again keeps the gate held and leaves another slide
    // pending.
    EXPECT_TRUE (f.voice.isGateHeld());
    EXPECT_TRUE (f.player.isSlidePending());
}

TEST (SynthStepPlayer, TransportStopReleasesASlidNoteAndForgetsThePendingSlide)
{
    StepPlayerFixture f;
    f.setStep (0, 36, false, true);
    f.setStep (1, 48);
    f.start (0);
    f.gateEnd (0);
    ASSERT_TRUE (f.player.isSlidePending());

    // Stopping clears the held gate and the pending slide together, so a later start attacks
    // afresh instead of gliding from a note that no longer sounds.
    f.player.onTransportStop();
    EXPECT_FALSE (f.voice.isGateHeld());
    EXPECT_EQ (f.voice.getAmpEnvelope().getStage(), ADSREnvelope::Release);
    EXPECT_FALSE (f.player.isNoteActive());
    EXPECT_FALSE (f.player.isSlidePending());

    // Restarting plays the next gated note with its own attack.
    f.start (1);
    EXPECT_FALSE (f.voice.isSliding());
    EXPECT_EQ (f.voice.getAmpEnvelope().getStage(), ADSREnvelope::Attack);
}

// A rest, gate end or stop only ends the player's own note, never one held from the keyboard.
TEST (SynthStepPlayer, WithoutASequencedNoteRestsGateEndsAndStopsLeaveTheVoiceAlone)
{
    StepPlayerFixture f;
    f.setStep (1, 40, false, true);
    // The note goes straight to the voice and not through the player, so the player does not count
    // it as its own.
    f.voice.startNote (60, false, false);

    f.start (0);         // rest
    f.gateEnd (0);       // rest's gate end
    f.gateEnd (1);       // a slid step's gate end with no note of ours: nothing pends
    f.player.onTransportStop();
    EXPECT_TRUE (f.voice.isGateHeld());
    EXPECT_FALSE (f.player.isNoteActive());
    EXPECT_FALSE (f.player.isSlidePending());
}

TEST (SynthStepPlayer, GateEndOfASlidStepReachedWithoutItsStartDoesNotMakeTheNextNoteLegato)
{
    // A host relocation can land between a step start and its gate end.
    StepPlayerFixture f;
    f.setStep (4, 36, false, true);
    f.setStep (5, 48);
    f.gateEnd (4);
    // Without step 4's start the player held no note at its gate end, so nothing pends and step 5
    // starts at its own pitch with its own attack.
    f.start (5);
    EXPECT_FALSE (f.voice.isSliding());
    EXPECT_EQ (f.voice.getCurrentFrequency(), SynthVoice::noteToFrequency (48));
    EXPECT_EQ (f.voice.getAmpEnvelope().getStage(), ADSREnvelope::Attack);
}
