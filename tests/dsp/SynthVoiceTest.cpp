/*
 * Unit tests for a single monophonic synth voice. They cover pitch and tune, how settings reach
 * the oscillator, filter and envelopes, and how continuous settings and the cutoff glide. They
 * also cover slides, accent gain, the output offset, additive rendering and idle freezing. A
 * second group covers MIDI handling: sample-accurate events, the velocity accent threshold, a
 * held-key stack that stores at most 16 keys, legato slides back to held keys, and all-notes-off.
 * The group ends by checking that rendering gives the same output whatever the block size. Each
 * test builds a fresh fixture, changes settings through set, and reads the voice's state through
 * its getters.
 */
#include "support/SynthVoiceFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

using Settings = SynthVoice::Settings;

namespace
{
// Events are added in the order listed, so two events at the same sample position keep that order;
// RepressedKeyMovesToTheTopOfTheStackWithoutACopy depends on it.
juce::MidiBuffer midiOf (std::initializer_list<std::pair<juce::MidiMessage, int>> events)
{
    juce::MidiBuffer midi;
    for (const auto& [message, position] : events)
        midi.addEvent (message, position);
    return midi;
}

// The default velocity of 90 is below the accent threshold of 100 that
// VelocityFromOneHundredIsAnAccentAndZeroVelocityIsANoteOff checks, so notes built with defaults
// are plain.
juce::MidiMessage on (int note, int velocity = 90, int channel = 1)
{
    return juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity);
}

// Always uses channel 1; the voice ignores the channel anyway, as
// OtherMessagesAndChannelsAreHandledAlike shows.
juce::MidiMessage off (int note) { return juce::MidiMessage::noteOff (1, note); }

// Returns the largest absolute sample, or 0 for an empty vector, so a result of exactly 0 means
// complete silence.
float peak (const std::vector<float>& samples)
{
    float p = 0.0f;
    for (const float s : samples)
        p = std::max (p, std::abs (s));
    return p;
}
} // namespace

TEST (SynthVoice, NotesPlayEqualTemperedPitchesShiftedByTune)
{
    struct Case { int note; float tune, hz; };
    // Tune is in semitones: note 57 plus 12 gives 440 Hz, note 81 (880 Hz) minus 24 gives 220 Hz,
    // and note 36 is 440 * 2^(-33/12), about 65.406 Hz.
    for (const auto c : { Case { 69, 0, 440.0f }, Case { 57, 0, 220.0f }, Case { 57, 12, 440.0f },
                          Case { 36, 0, 65.406f }, Case { 81, -24, 220.0f } })
    {
        SynthVoiceFixture f;
        f.set (&Settings::tune, c.tune);
        // Tune glides, so without the snap a single rendered sample would still show almost the
        // old ratio.
        f.voice.snapSmoothing();
        f.voice.startNote (c.note, false, false);
        // The frequency is checked only after one sample is rendered, which is when the note and
        // tune have been applied to the oscillator.
        f.render (1);
        EXPECT_NEAR (f.voice.getOscillator().getFrequency(), c.hz, 0.001f) << "note " << c.note << ", tune " << c.tune;
    }
}

TEST (SynthVoice, SettingsReachEveryModule)
{
    SynthVoiceFixture f;
    f.set (&Settings::waveform, 2);
    f.set (&Settings::pulseWidth, 0.3f);
    f.set (&Settings::resonance, 0.8f);
    f.set (&Settings::drive, 4.0f);
    f.set (&Settings::envMod, 0.25f);
    f.set (&Settings::cutoff, 1500.0f);
    f.set (&Settings::attack, 0.02f);
    f.set (&Settings::decay, 0.5f);
    f.set (&Settings::sustain, 0.7f);
    f.set (&Settings::release, 0.1f);
    f.voice.snapSmoothing(); // the continuous ones glide; see ContinuousSettingsGlide

    const auto& v = f.voice;
    EXPECT_EQ (v.getOscillator().getWaveform(), 2);
    EXPECT_FLOAT_EQ (v.getOscillator().getPulseWidth(), f.settings.pulseWidth);
    EXPECT_FLOAT_EQ (v.getFilter().getResonance(), f.settings.resonance);
    EXPECT_FLOAT_EQ (v.getFilter().getDrive(), f.settings.drive);
    EXPECT_FLOAT_EQ (v.getFilterEnvelope().getAmount(), f.settings.envMod);
    EXPECT_FLOAT_EQ (v.getFilterEnvelope().getDecayTime(), f.settings.decay) << "the sweep shares the decay";
    // Only the cutoff target matches the setting directly; the cutoff the filter sees comes from a
    // smoother, which the next test examines.
    EXPECT_FLOAT_EQ (v.getCutoffTarget(), f.settings.cutoff);
    EXPECT_FLOAT_EQ (v.getAmpEnvelope().getSustain(), f.settings.sustain);
    // The attack is a linear ramp, so the per-sample step is 1 / (0.02 s * 44100) = 1/882.
    EXPECT_NEAR (v.getAmpEnvelope().getAttackIncrement(), 1.0f / (0.02f * 44100.0f), 1e-6f);
    // Decay and release are one-pole approaches, with coefficient 1 - e^(-1/(time * rate)); for
    // decay that is 1 - e^(-1/22050).
    EXPECT_NEAR (v.getAmpEnvelope().getDecayCoefficient(), 1.0f - std::exp (-1.0f / (0.5f * 44100.0f)), 1e-7f);
    EXPECT_NEAR (v.getAmpEnvelope().getReleaseCoefficient(), 1.0f - std::exp (-1.0f / (0.1f * 44100.0f)), 1e-7f);
}

// Pulse width, resonance, filter drive, sustain and tune glide like the cutoff: a jump between two blocks is a
// third of the way there after 4 ms and within 1 % after 50 ms, on a sounding voice and an idle one alike.
TEST (SynthVoice, ContinuousSettingsGlide)
{
    // The idle pass shows that smoothing keeps running even while no note sounds, so a later note
    // does not start with stale values.
    for (const bool sounding : { true, false })
    {
        SCOPED_TRACE (sounding ? "sounding" : "idle");
        SynthVoiceFixture f;
        f.set (&Settings::pulseWidth, 0.2f);
        f.set (&Settings::resonance, 0.0f);
        f.set (&Settings::drive, 1.0f);
        f.set (&Settings::sustain, 0.2f);
        f.set (&Settings::tune, 0.0f);
        f.voice.snapSmoothing();
        if (sounding)
            f.voice.startNote (45, false, false);

        f.set (&Settings::pulseWidth, 0.8f);
        f.set (&Settings::resonance, 1.0f);
        f.set (&Settings::drive, 5.0f);
        f.set (&Settings::sustain, 0.8f);
        f.set (&Settings::tune, 12.0f);
        const auto& v = f.voice;
        // Fraction of the jump covered so far. For tune, the 12-semitone jump is read through the
        // tune ratio, which goes from 1 to 2.
        const auto share = [] (float from, float to, float now) { return (now - from) / (to - from); };

        // 176 samples is 3.99 ms against a 10 ms time constant, which is close enough for the 0.01
        // tolerance.
        f.render (176); // 4 ms: 1 - e^-0.4 of the way
        for (const float s : { share (0.2f, 0.8f, v.getOscillator().getPulseWidth()), share (0.0f, 1.0f, v.getFilter().getResonance()),
                               share (1.0f, 5.0f, v.getFilter().getDrive()), share (0.2f, 0.8f, v.getAmpEnvelope().getSustain()),
                               share (1.0f, 2.0f, v.getTuneRatio()) })
            EXPECT_NEAR (s, 1.0f - std::exp (-0.4f), 0.01f);

        // 176 + 2029 = 2205 samples is 50 ms, or five time constants, which leaves e^-5, about 0.7
        // %, of the jump.
        f.render (2029); // 50 ms in all
        for (const float s : { share (0.2f, 0.8f, v.getOscillator().getPulseWidth()), share (0.0f, 1.0f, v.getFilter().getResonance()),
                               share (1.0f, 5.0f, v.getFilter().getDrive()), share (0.2f, 0.8f, v.getAmpEnvelope().getSustain()),
                               share (1.0f, 2.0f, v.getTuneRatio()) })
            EXPECT_GT (s, 0.99f);
    }
}

TEST (SynthVoice, CutoffFollowsItsSettingWithATenMillisecondSmoother)
{
    SynthVoiceFixture f;
    // The fixture's default cutoff is evidently 500 Hz, and the step that follows goes to 1500 Hz.
    EXPECT_FLOAT_EQ (f.voice.getCutoffSmoothed(), 500.0f) << "prepare starts the smoother on the setting";

    f.set (&Settings::cutoff, 1500.0f);
    // 441 samples at 44100 Hz is 10 ms, so the expected value is 500 + 1000 * 0.632, about 1132
    // Hz.
    f.render (441);
    // One time constant: 1 - 1/e of the 1000 Hz step.
    EXPECT_NEAR (f.voice.getCutoffSmoothed(), 500.0f + 1000.0f * (1.0f - std::exp (-1.0f)), 0.5f);
}

TEST (SynthVoice, FilterEnvelopeOpensTheCutoffByFiveOctavesAtFullLevel)
{
    SynthVoiceFixture f;
    f.set (&Settings::envMod, 1.0f);
    f.set (&Settings::cutoff, 100.0f);
    // Preparing again after the cutoff change starts the smoother at 100 Hz; otherwise it would
    // still be gliding down from 500 Hz and the per-sample formula below would not hold.
    f.voice.prepare (44100.0, 512);
    f.voice.startNote (45, false, false);
    float highest = 0.0f;
    // The 200 samples have to include the envelope's peak, or the check on highest at the end
    // fails.
    for (int i = 0; i < 200; ++i)
    {
        f.render (1);
        // The filter cutoff is base * 2^(5 * envelope level) with envMod at 1; for example, a
        // level of 0.5 gives 2^2.5 * 100, about 566 Hz.
        const float expected = std::exp2 (5.0f * f.voice.getFilterEnvelope().getLevel()) * 100.0f;
        ASSERT_NEAR (f.voice.getFilter().getCutoff(), expected, expected * 1e-5f) << "sample " << i;
        highest = std::max (highest, f.voice.getFilter().getCutoff());
    }
    EXPECT_FLOAT_EQ (highest, 3200.0f) << "the envelope's peak of 1 is 32 x 100 Hz";
}

// 0.06 s at 44100 Hz is 2646 samples for any interval; each sample multiplies the pitch by 2^(1/2646) on the
// octave from 65.41 to 130.81 Hz.
TEST (SynthVoice, SlideRisesAnOctaveInSlideTimeWithoutAttackAndLandsExactlyOnPitch)
{
    SynthVoiceFixture f;
    const float slideTime = f.settings.slideTime;
    ASSERT_NEAR (slideTime, 0.06f, 1e-6f);
    // Any slide lasts this many samples, 2646 here, whatever the interval; only the per-sample
    // ratio depends on the interval.
    const float slideSamples = 44100.0f * slideTime;

    f.voice.startNote (36, false, false);
    // 1000 samples take the amp envelope out of Attack, so the check below can tell whether a
    // slide would retrigger it.
    f.render (1000);
    const int stageBefore = f.voice.getAmpEnvelope().getStage();
    ASSERT_NE (stageBefore, ADSREnvelope::Attack);
    EXPECT_NEAR (f.voice.getCurrentFrequency(), 65.406f, 0.001f);

    f.voice.startNote (48, true, false);
    EXPECT_TRUE (f.voice.isSliding());
    // The per-sample ratio is (target / current)^(1 / slideSamples); for an octave that is
    // 2^(1/2646).
    EXPECT_NEAR (f.voice.getGlideRatio(), std::exp2 (1.0f / slideSamples), 1e-7f);

    int samples = 0;
    // The 10000 cap keeps a slide that never ends from hanging the test.
    while (f.voice.isSliding() && samples < 10000)
    {
        f.render (1);
        ++samples;
        // Sample 1323 is half of 2646 samples, so the pitch should be 65.406 * sqrt(2), about
        // 92.50 Hz.
        if (samples == 1323)
        {
            EXPECT_NEAR (f.voice.getCurrentFrequency(), 65.406f * std::sqrt (2.0f), 0.05f) << "half-way in pitch";
        }
    }

    EXPECT_NEAR (samples, 2646, 1);
    // Exact equality shows that the slide ends on the note's own frequency rather than on the
    // product of 2646 multiplications, which would drift by rounding.
    EXPECT_EQ (f.voice.getCurrentFrequency(), SynthVoice::noteToFrequency (48));
    EXPECT_NEAR (f.voice.getCurrentFrequency(), 130.81f, 0.01f);
    EXPECT_EQ (f.voice.getAmpEnvelope().getStage(), stageBefore) << "no new attack";

    f.render (500);
    EXPECT_EQ (f.voice.getCurrentFrequency(), SynthVoice::noteToFrequency (48)) << "stays put after landing";
}

TEST (SynthVoice, SlideDownLandsExactlyAndASlideToTheSamePitchJustHolds)
{
    SynthVoiceFixture f;
    f.voice.startNote (60, false, false);
    f.render (10);
    f.voice.startNote (53, true, false);
    // Sliding down from 60 to 53 gives a ratio below 1; the 3000 samples that follow exceed the
    // 2646 samples a slide takes.
    EXPECT_LT (f.voice.getGlideRatio(), 1.0f);
    f.render (3000);
    EXPECT_FALSE (f.voice.isSliding());
    EXPECT_EQ (f.voice.getCurrentFrequency(), SynthVoice::noteToFrequency (53));

    // A slide to the pitch already playing gives a ratio of 1 and starts no slide at all.
    f.voice.startNote (53, true, false);
    EXPECT_FALSE (f.voice.isSliding());
    EXPECT_EQ (f.voice.getCurrentFrequency(), SynthVoice::noteToFrequency (53));
}

// Near the end of a long slide the pitch is within a cent of its goal; sliding there again gives a per-sample
// ratio that rounds to exactly 1, which must still end on the note, not a cent short of it.
TEST (SynthVoice, SlideRestartedAFewSamplesFromItsGoalStillLandsOnPitch)
{
    // At 96 kHz a 0.2 s slide is 19200 samples, so the per-sample octave ratio is about 1 +
    // 3.6e-5.
    SynthVoiceFixture f (96000.0);
    f.set (&Settings::slideTime, 0.2f);
    f.voice.startNote (36, false, false);
    f.render (10);
    f.voice.startNote (48, true, false);
    const float target = SynthVoice::noteToFrequency (48);
    // This stops when the pitch is within a ratio of 1.00001 of the target. A slide restarted from
    // there asks for a per-sample ratio near 1 + 5e-10, which rounds to exactly 1.0f.
    while (f.voice.isSliding() && target / f.voice.getCurrentFrequency() > 1.00001f)
        f.render (1);
    ASSERT_TRUE (f.voice.isSliding());

    f.voice.startNote (48, true, false);
    // A full slide would take 19200 samples, but the voice must land and stop sliding within these
    // 100.
    f.render (100);
    EXPECT_EQ (f.voice.getCurrentFrequency(), target);
    EXPECT_FALSE (f.voice.isSliding());
}

TEST (SynthVoice, AccentRaisesTheNoteGainByUpToSixtyPercentAndLegatoIgnoresIt)
{
    struct Case { float accentLevel; bool accent; float gain; };
    // The gain is 1 + 0.6 * accentLevel for accented notes, so levels 1, 0.5 and 0 give 1.6, 1.3
    // and 1.0. An unaccented note stays at 1.0 whatever the level.
    for (const auto c : { Case { 1.0f, true, 1.6f }, Case { 0.5f, true, 1.3f }, Case { 0.0f, true, 1.0f },
                          Case { 1.0f, false, 1.0f } })
    {
        SynthVoiceFixture f;
        f.set (&Settings::accentLevel, c.accentLevel);
        f.voice.startNote (40, false, c.accent);
        EXPECT_FLOAT_EQ (f.voice.getAccentGain(), c.gain) << "accent level " << c.accentLevel << (c.accent ? ", accented" : ", plain");
        // The filter envelope's accent flag follows the note even when accentLevel is 0 and the
        // gain stays at 1.
        EXPECT_EQ (f.voice.getFilterEnvelope().isAccented(), c.accent);

        // The slide asks for the opposite accent, which would change the gain if legato notes
        // applied their own.
        f.voice.startNote (43, true, ! c.accent);
        EXPECT_FLOAT_EQ (f.voice.getAccentGain(), c.gain) << "a slide keeps the note's accent";
    }
}

TEST (SynthVoice, AccentedNoteIsLouderByItsGain)
{
    SynthVoiceFixture plain, accented;
    for (auto* f : { &plain, &accented })
    {
        f->set (&Settings::accentLevel, 1.0f);
        f->set (&Settings::cutoff, 20000.0f); // both sweeps pinned at the filter's limit, so only the gain differs
        f->voice.prepare (44100.0, 512);     // with the smoother already there
        f->voice.startNote (45, false, f == &accented);
    }
    // Both fixtures render the same number of samples from matching starts, so their samples line
    // up one for one.
    const auto a = plain.render (2000);
    const auto b = accented.render (2000);
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_NEAR (b[i], 1.6f * a[i], 1e-5f) << "sample " << i;
    // Checks that the plain note is actually audible, because otherwise the 1.6-times comparison
    // would also pass on silence.
    EXPECT_GT (peak (a), 0.05f);
}

// A new note on a voice that still sounds (a release ringing on) glides to its accent gain over a few milliseconds
// instead of jumping; from silence the note starts on its gain.
TEST (SynthVoice, AccentGainGlidesOnASoundingNoteAndStartsOnItFromSilence)
{
    SynthVoiceFixture f;
    f.set (&Settings::accentLevel, 1.0f);
    f.set (&Settings::release, 0.5f);
    f.voice.startNote (45, false, true);
    // Starting from silence, the smoothed gain begins exactly on the target rather than gliding up
    // from 1.
    EXPECT_EQ (f.voice.getAccentGainSmoothed(), 1.6f) << "from silence";

    f.render (2000);
    f.voice.releaseNote();
    f.render (100);
    // With a 0.5 s release, 100 samples after releaseNote the voice is still sounding, so the next
    // note starts on a sounding voice.
    ASSERT_TRUE (f.voice.isSounding());
    f.voice.startNote (45, false, false);
    EXPECT_EQ (f.voice.getAccentGain(), 1.0f);

    f.render (1);
    const float afterOne = f.voice.getAccentGainSmoothed();
    // After one sample the gain has covered less than 0.02 of the 0.6 drop, so it has not jumped.
    EXPECT_GT (afterOne, 1.58f) << "one sample covers a small part of the way";
    f.render (441); // 10 ms, five time constants
    // Five time constants in 441 samples imply a time constant of about 2 ms. That leaves e^-5 of
    // 0.6, about 0.004, within the 0.006 tolerance.
    EXPECT_NEAR (f.voice.getAccentGainSmoothed(), 1.0f, 0.6f * 0.01f);
}

// The saturating ladder turns an uneven wave into an offset; nothing of it may reach the output, where the notes
// would gate it into thumps. Held notes, sustain full, the mean over the second second.
TEST (SynthVoice, HeldNoteCarriesNoOffsetForAnyWaveform)
{
    struct Case { int waveform; float width; };
    for (const auto c : { Case { PolyBLEPOscillator::Saw, 0.5f }, Case { PolyBLEPOscillator::Pulse, 0.1f },
                          Case { PolyBLEPOscillator::Pulse, 0.27f }, Case { PolyBLEPOscillator::Square, 0.5f } })
    {
        SynthVoiceFixture f;
        f.set (&Settings::waveform, c.waveform);
        f.set (&Settings::pulseWidth, c.width);
        f.set (&Settings::sustain, 1.0f);
        f.set (&Settings::drive, 4.0f);
        f.voice.startNote (36, false, false);
        // The first second is discarded so that envelopes and filter settle before the offset is
        // measured.
        f.render (44100);
        const auto second = f.render (44100);
        double sum = 0.0, weights = 0.0;
        for (size_t i = 0; i < second.size(); ++i)
        {
            // A Hann window: the partial cycles at both ends get almost no weight, so the weighted
            // mean measures the offset rather than leftover cycles cut off at the edges.
            const double w = 0.5 - 0.5 * std::cos (2.0 * 3.141592653589793 * (double) i / (double) second.size());
            sum += w * second[i];
            weights += w;
        }
        EXPECT_GT (peak (second), 0.1f);
        // The weighted mean has to stay under 1e-3 while the peak exceeds 0.1, so any offset is
        // well under 1 % of the signal.
        EXPECT_LT (std::abs (sum / weights), 1.0e-3) << "waveform " << c.waveform << ", width " << c.width;
    }
}

TEST (SynthVoice, RenderAddsIntoTheBufferAndIsSilentWhenIdle)
{
    SynthVoiceFixture f;
    std::vector<float> out (64, 0.25f);
    // Renders with an empty MIDI buffer starting at sample 0; an idle voice must leave the 0.25
    // already in the buffer untouched.
    f.voice.render (out.data(), 64, {}, 0);
    for (const float s : out)
        ASSERT_EQ (s, 0.25f);

    f.voice.startNote (45, false, false);
    std::vector<float> mixed (512, 0.25f);
    f.voice.render (mixed.data(), 512, {}, 0);
    SynthVoiceFixture g;
    g.voice.startNote (45, false, false);
    // A second, identical fixture gives the voice's output alone, so the difference shows that
    // render adds into the buffer rather than overwriting it.
    const auto alone = g.render (512);
    for (size_t i = 0; i < mixed.size(); ++i)
        ASSERT_FLOAT_EQ (mixed[i], 0.25f + alone[i]) << "sample " << i;
}

TEST (SynthVoice, OscillatorAndFilterFreezeWhileTheAmplifierIsIdle)
{
    SynthVoiceFixture f;
    f.voice.startNote (45, false, false);
    f.render (1000);
    f.voice.releaseNote();
    int samples = 0;
    // The post-increment caps the wait at 100000 samples; the assertion after the loop catches a
    // voice that never stops sounding.
    while (f.voice.isSounding() && samples++ < 100000)
        f.render (1);
    ASSERT_FALSE (f.voice.isSounding());

    const double phase = f.voice.getOscillator().getPhase();
    const auto stages = f.voice.getFilter().getStageState();
    const auto out = f.render (5000);
    // Phase and filter stages are compared by exact equality: an idle voice must not advance them
    // at all, not just stay silent.
    EXPECT_EQ (peak (out), 0.0f);
    EXPECT_EQ (f.voice.getOscillator().getPhase(), phase);
    EXPECT_EQ (f.voice.getFilter().getStageState(), stages);
}

TEST (SynthVoice, ReleaseEndsTheGateAndAnySlide)
{
    SynthVoiceFixture f;
    f.voice.startNote (36, false, false);
    // No samples are rendered between the two calls, but the gate is already held from the first
    // note, so the second call slides.
    f.voice.startNote (48, true, false);
    ASSERT_TRUE (f.voice.isSliding());
    f.voice.releaseNote();
    EXPECT_FALSE (f.voice.isSliding());
    EXPECT_FALSE (f.voice.isGateHeld());
    EXPECT_EQ (f.voice.getAmpEnvelope().getStage(), ADSREnvelope::Release);

    // Without a held gate a legato request is a fresh note with its own attack.
    f.voice.startNote (40, true, false);
    EXPECT_FALSE (f.voice.isSliding());
    EXPECT_EQ (f.voice.getAmpEnvelope().getStage(), ADSREnvelope::Attack);
    EXPECT_EQ (f.voice.getCurrentFrequency(), SynthVoice::noteToFrequency (40));
}

TEST (SynthVoice, ResetSilencesAndForgetsHeldNotesButKeepsTheLastNote)
{
    SynthVoiceFixture f;
    // Both note-ons are at sample 0 of a one-sample render, so both keys are pushed before the
    // reset.
    f.render (1, midiOf ({ { on (60), 0 }, { on (64), 0 } }));
    ASSERT_EQ (f.voice.getHeldCount(), 2);
    f.voice.reset();
    EXPECT_FALSE (f.voice.isSounding());
    EXPECT_FALSE (f.voice.isGateHeld());
    EXPECT_FALSE (f.voice.isSliding());
    EXPECT_EQ (f.voice.getAccentGain(), 1.0f);
    EXPECT_EQ (f.voice.getHeldCount(), 0);
    // Only the last note survives the reset; the held stack, slide, accent gain and oscillator
    // phase are all cleared.
    EXPECT_EQ (f.voice.getLastNote(), 64);
    EXPECT_EQ (f.voice.getOscillator().getPhase(), 0.0);
}

TEST (SynthVoiceMidi, EventsActAtTheirOwnSampleInsideTheRenderedSpan)
{
    const auto midi = midiOf ({ { on (45), 300 } });
    struct Case { int start, length; bool sounds; };
    // The third argument of render is the absolute position of the span, and an event acts only if
    // its position falls inside [start, start + length). The note at 300 misses 0–299 and 301–500
    // but falls inside 256–511 and the one-sample span at 300.
    for (const auto c : { Case { 0, 300, false }, Case { 301, 200, false }, Case { 256, 256, true },
                          Case { 300, 1, true } })
    {
        SynthVoiceFixture f;
        f.render (c.length, midi, c.start);
        EXPECT_EQ (f.voice.isSounding(), c.sounds) << "span from " << c.start << ", " << c.length << " samples";
    }

    SynthVoiceFixture f;
    const auto out = f.render (512, midi);
    EXPECT_EQ (peak ({ out.begin(), out.begin() + 300 }), 0.0f) << "silent before the note-on";
    // Sample 301, one sample after the event, must already be nonzero.
    EXPECT_NE (out[301], 0.0f) << "sounding from the event on";
}

TEST (SynthVoiceMidi, VelocityFromOneHundredIsAnAccentAndZeroVelocityIsANoteOff)
{
    struct Case { int velocity; bool accent; };
    // 100 is the lowest velocity that counts as an accent; 99 and below play plain.
    for (const auto c : { Case { 127, true }, Case { 100, true }, Case { 99, false }, Case { 1, false } })
    {
        SynthVoiceFixture f;
        f.set (&Settings::accentLevel, 1.0f);
        f.render (1, midiOf ({ { on (50, c.velocity), 0 } }));
        EXPECT_EQ (f.voice.getFilterEnvelope().isAccented(), c.accent) << "velocity " << c.velocity;
        EXPECT_FLOAT_EQ (f.voice.getAccentGain(), c.accent ? 1.6f : 1.0f) << "velocity " << c.velocity;
    }

    SynthVoiceFixture f;
    // A note-on with velocity 0 at sample 5 acts as the note-off for the key pressed at sample 0:
    // it ends the gate and empties the stack.
    f.render (10, midiOf ({ { on (50), 0 }, { on (50, 0), 5 } }));
    EXPECT_FALSE (f.voice.isGateHeld());
    EXPECT_EQ (f.voice.getAmpEnvelope().getStage(), ADSREnvelope::Release);
    EXPECT_EQ (f.voice.getHeldCount(), 0);
}

TEST (SynthVoiceMidi, LegatoKeySlidesInAndReleasingItSlidesBackThenTheLastKeyReleases)
{
    SynthVoiceFixture f;
    // 2000 samples take the note out of its attack, so a retrigger would show as a change of
    // stage.
    f.render (2000, midiOf ({ { on (60), 0 } }));
    const int stage = f.voice.getAmpEnvelope().getStage();
    ASSERT_NE (stage, ADSREnvelope::Attack);

    f.render (1, midiOf ({ { on (64), 0 } }));
    EXPECT_TRUE (f.voice.isSliding());
    EXPECT_EQ (f.voice.getSlideTarget(), SynthVoice::noteToFrequency (64));
    EXPECT_EQ (f.voice.getAmpEnvelope().getStage(), stage) << "no attack for a legato key";
    // 3000 samples exceed the 2646 samples a default slide takes, so the pitch has landed.
    f.render (3000);
    EXPECT_EQ (f.voice.getCurrentFrequency(), SynthVoice::noteToFrequency (64));

    // Releasing the top key slides back to the key below it in the stack, and the gate stays held
    // throughout.
    f.render (1, midiOf ({ { off (64), 0 } }));
    EXPECT_TRUE (f.voice.isSliding()) << "back to the key still down";
    EXPECT_EQ (f.voice.getSlideTarget(), SynthVoice::noteToFrequency (60));
    EXPECT_TRUE (f.voice.isGateHeld());
    f.render (3000);
    EXPECT_EQ (f.voice.getCurrentFrequency(), SynthVoice::noteToFrequency (60));
    EXPECT_EQ (f.voice.getAmpEnvelope().getStage(), stage);

    f.render (1, midiOf ({ { off (60), 0 } }));
    EXPECT_FALSE (f.voice.isGateHeld());
    EXPECT_EQ (f.voice.getAmpEnvelope().getStage(), ADSREnvelope::Release);
}

TEST (SynthVoiceMidi, ReleasingAKeyThatIsNotTheLastNoteChangesNothing)
{
    SynthVoiceFixture f;
    // Keys 60, 64 and 67 are pressed in that order within the first 100 samples; the next 3000
    // samples let the slides finish on 67.
    f.render (100, midiOf ({ { on (60), 0 }, { on (64), 10 }, { on (67), 20 } }));
    f.render (3000);
    f.render (1, midiOf ({ { off (64), 0 } }));
    EXPECT_FALSE (f.voice.isSliding());
    EXPECT_EQ (f.voice.getCurrentFrequency(), SynthVoice::noteToFrequency (67));
    // Only 64 leaves the stack; 60 and 67 remain.
    EXPECT_EQ (f.voice.getHeldCount(), 2);

    // 67 released: back to 60, skipping the forgotten 64.
    f.render (1, midiOf ({ { off (67), 0 } }));
    EXPECT_EQ (f.voice.getSlideTarget(), SynthVoice::noteToFrequency (60));
    EXPECT_EQ (f.voice.getLastNote(), 60);
}

TEST (SynthVoiceMidi, RepressedKeyMovesToTheTopOfTheStackWithoutACopy)
{
    SynthVoiceFixture f;
    // The same key pressed again is moved to the top, not added twice; getHeldNote(0) is the
    // oldest key still remembered.
    f.render (1, midiOf ({ { on (60), 0 }, { on (64), 0 }, { on (60), 0 } }));
    ASSERT_EQ (f.voice.getHeldCount(), 2);
    EXPECT_EQ (f.voice.getHeldNote (0), 64);
    EXPECT_EQ (f.voice.getHeldNote (1), 60);

    f.render (1, midiOf ({ { off (60), 0 } }));
    EXPECT_EQ (f.voice.getLastNote(), 64) << "60 is gone entirely, 64 takes over";
    EXPECT_TRUE (f.voice.isGateHeld());
}

TEST (SynthVoiceMidi, SeventeenthKeyPlaysButIsNotRememberedAndReleasingItFallsBackToTheStack)
{
    SynthVoiceFixture f;
    juce::MidiBuffer midi;
    // Keys 40 to 56, one per sample; all but the first arrive while a key is held, so each one
    // slides.
    for (int i = 0; i < 17; ++i)
        midi.addEvent (on (40 + i), i);
    f.render (20, midi);
    // The stack keeps the first 16 keys (40–55); 56 plays but is not stored.
    EXPECT_EQ (f.voice.getHeldCount(), 16);
    EXPECT_EQ (f.voice.getLastNote(), 56);
    EXPECT_EQ (f.voice.getSlideTarget(), SynthVoice::noteToFrequency (56)) << "the 17th key still plays";

    f.render (1, midiOf ({ { off (56), 0 } }));
    EXPECT_EQ (f.voice.getLastNote(), 55) << "top of the remembered stack";
    // Releasing 56 leaves the count at 16, because 56 was never stored; only the pitch falls back
    // to 55.
    EXPECT_EQ (f.voice.getHeldCount(), 16);
}

TEST (SynthVoiceMidi, AllNotesOffAndAllSoundOffReleaseTheVoiceAndForgetEveryKey)
{
    // Controller 123 is All Notes Off and 120 is All Sound Off; both lead to the Release stage,
    // not to an instant cut. Channel 5 shows the channel is ignored here too.
    for (const int controller : { 123, 120 })
    {
        SynthVoiceFixture f;
        f.render (100, midiOf ({ { on (60), 0 }, { on (64), 10 } }));
        f.render (1, midiOf ({ { juce::MidiMessage::controllerEvent (5, controller, 0), 0 } }));
        EXPECT_EQ (f.voice.getHeldCount(), 0) << "controller " << controller;
        EXPECT_FALSE (f.voice.isGateHeld()) << "controller " << controller;
        EXPECT_EQ (f.voice.getAmpEnvelope().getStage(), ADSREnvelope::Release) << "controller " << controller;

        // The stack is empty, so the next key is a fresh note and its release ends the voice.
        f.render (1, midiOf ({ { on (67), 0 } }));
        EXPECT_EQ (f.voice.getAmpEnvelope().getStage(), ADSREnvelope::Attack);
        f.render (1, midiOf ({ { off (67), 0 } }));
        EXPECT_FALSE (f.voice.isGateHeld());
    }
}

TEST (SynthVoiceMidi, OtherMessagesAndChannelsAreHandledAlike)
{
    SynthVoiceFixture f;
    // A volume controller, a pitch-wheel move and a short system-exclusive message; none of them
    // may start a note or add to the stack.
    f.render (10, midiOf ({ { juce::MidiMessage::controllerEvent (1, 7, 100), 0 },
                            { juce::MidiMessage::pitchWheel (1, 9000), 1 },
                            { juce::MidiMessage::createSysExMessage ("\x01\x02\x03", 3), 2 } }));
    EXPECT_FALSE (f.voice.isSounding());
    EXPECT_EQ (f.voice.getHeldCount(), 0);

    // The note-on is on channel 16 while the other tests use channel 1.
    f.render (10, midiOf ({ { on (50, 90, 16), 0 } }));
    EXPECT_TRUE (f.voice.isGateHeld()) << "the voice does not look at the channel";
}

TEST (SynthVoiceMidi, OneLongRenderSoundsLikeSampleBySampleRenders)
{
    // Idle stretches (where only the cutoff glides, towards a target that moves while nothing sounds) broken by
    // notes that arrive mid-span, and the resonance and drive gliding while a note sounds: rendering all of it at
    // once must give the very samples that rendering one sample at a time gives.
    const auto midi = midiOf ({ { on (40), 700 }, { off (40), 1500 }, { on (52, 110), 12000 }, { on (55), 12100 },
                                { off (52), 12300 }, { off (55), 12400 }, { on (47), 20000 }, { off (47), 20100 } });
    constexpr int length = 24000;
    // Called with the same sample index in both runs, so the cutoff change at 5000 and the
    // resonance and drive changes at 12050 take effect at the same sample in each.
    const auto changeSettings = [] (SynthVoiceFixture& f, int sample)
    {
        if (sample == 5000)
            f.set (&Settings::cutoff, 2500.0f);
        if (sample == 12050)
        {
            f.set (&Settings::resonance, 0.95f);
            f.set (&Settings::drive, 3.0f);
        }
    };

    SynthVoiceFixture whole, pieces;
    for (auto* f : { &whole, &pieces })
    {
        f->set (&Settings::cutoff, 300.0f);
        // A 0.01 s release lets the voice go idle between notes, so idle stretches and new notes
        // mid-span are both covered.
        f->set (&Settings::release, 0.01f); // idle again some 3000 samples after each release
    }

    std::vector<float> expected (length, 0.0f);
    for (int i = 0; i < length; ++i)
    {
        changeSettings (pieces, i);
        // Each one-sample render gets the whole MIDI buffer with start i, so an event acts only in
        // the render whose span holds its position.
        pieces.voice.render (expected.data() + i, 1, midi, i);
    }

    std::vector<float> seen;
    // The spans are split exactly where the settings change, so the whole-block run sees each
    // change at the same sample as the one-sample run.
    for (const auto& [from, to] : { std::pair { 0, 5000 }, { 5000, 12050 }, { 12050, length } })
    {
        changeSettings (whole, from);
        const auto part = whole.render (to - from, midi, from);
        seen.insert (seen.end(), part.begin(), part.end());
    }

    for (int i = 0; i < length; ++i)
        ASSERT_EQ (std::bit_cast<uint32_t> (seen[(size_t) i]), std::bit_cast<uint32_t> (expected[(size_t) i])) << "sample " << i;
    // The cutoff smoother must end in the same state after the idle stretches, not only produce
    // the same samples.
    EXPECT_EQ (whole.voice.getCutoffSmoothed(), pieces.voice.getCutoffSmoothed());
    EXPECT_EQ (whole.voice.getFilter().getResonance(), 0.95f);
    EXPECT_GT (peak (seen), 0.0f);
}
