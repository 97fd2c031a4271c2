/*
 * Drives the synth voice from clock events. A step start with a gate plays the step's transposed
 * note, gliding when the previous step left a slide pending, and a step start without a gate
 * releases. A gate end releases unless that step slides. noteActive and slidePending carry state
 * from one event to the next, and release clears both.
 */
#include "engine/SynthStepPlayer.h"

#include <algorithm>

SynthStepPlayer::SynthStepPlayer (const PatternBank& bankToRead, SynthVoice& voiceToPlay) noexcept
    : bank (&bankToRead), voice (&voiceToPlay)
{
}

void SynthStepPlayer::onStepEvent (const StepEvent& event) noexcept
{
    onStepEvent (event, bank->patternNumberForStep (event.step));
}

void SynthStepPlayer::onStepEvent (const StepEvent& event, int patternNumber) noexcept
{
    // Masking wraps the number into the bank, so 65 reads pattern 1.
    const auto& pattern = bank->synthPatterns[(size_t) (patternNumber & (PatternBank::numPatterns - 1))];
    const auto& step = pattern.steps[(size_t) PatternBank::stepInPattern (event.step, pattern.length, SynthPattern::numSteps)];
    const bool gate = step.gate;

    switch (event.kind)
    {
        case StepEventKind::StepStart:
            if (! gate)
            {
                release();
                return;
            }
            {
                // Summed in 64 bits and clamped to the MIDI range: transpose 24 on note 120 plays
                // 127.
                const auto note = std::clamp<int64_t> ((int64_t) pattern.transpose + step.note, 0, 127);
                // Glides only if a note from this player is still sounding; a slide pending with
                // no note starts a fresh one.
                voice->startNote ((int) note, slidePending && noteActive, step.accent);
                if (midiOut != nullptr)
                    midiOut->bassNoteStarts ((int) note, step.accent, slidePending && noteActive, event.step);
                noteActive = true;
                slidePending = false;
            }
            return;

        case StepEventKind::GateEnd:
            // Copying noteActive means a sliding step that never started a note leaves nothing
            // pending.
            if (gate && step.slide)
            {
                // Keep sounding through the next step's start, where its note glides in.
                slidePending = noteActive;
                return;
            }
            release();
            return;
    }
}

void SynthStepPlayer::onTransportStop() noexcept { release(); }

void SynthStepPlayer::release() noexcept
{
    // Only a note this player started; a rest must not cut off a note played from MIDI.
    if (noteActive)
        voice->releaseNote();
    if (noteActive && midiOut != nullptr)
        midiOut->bassNoteEnds();
    noteActive = false;
    slidePending = false;
}
