#pragma once

#include "dsp/SynthVoice.h"
#include "engine/SequencerMidiOut.h"
#include "sequencer/PatternBank.h"
#include "sequencer/StepEvent.h"

// Turns the clock's step starts and gate ends into the synth voice's notes, slides and releases, reading the step
// of the pattern the chain selects. Audio thread only.
class SynthStepPlayer
{
public:
    SynthStepPlayer (const PatternBank& bank, SynthVoice& voice) noexcept;

    // At the event's own sample, after the voice has rendered up to it, from the pattern the chain selects.
    void onStepEvent (const StepEvent& event) noexcept;

    // The same from a pattern number chosen by the caller (0..63, taken modulo 64), whose steps are counted from the
    // global step at which it started playing.
    void onStepEvent (const StepEvent& event, int patternNumber, int64_t runStart = 0) noexcept;

    // The bank the steps are read from from now on; it must outlive the player or the next call.
    void setPatterns (const PatternBank& patterns) noexcept { bank = &patterns; }

    // At the start of a (sub-)block in which the clock stopped or restarted.
    void onTransportStop() noexcept;

    // Where the notes also go as MIDI; none by default.
    SequencerMidiOut* midiOut = nullptr;

    bool isNoteActive() const noexcept { return noteActive; }
    bool isSlidePending() const noexcept { return slidePending; }

private:
    void release() noexcept;

    const PatternBank* bank;
    SynthVoice* voice;
    bool noteActive = false;   // a sequenced note sounds
    bool slidePending = false; // the sounding step slides into the next one
};
