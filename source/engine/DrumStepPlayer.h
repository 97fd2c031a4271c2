#pragma once

#include "engine/DrumKit.h"
#include "engine/DrumRatchets.h"
#include "engine/SequencerMidiOut.h"
#include "sequencer/PatternBank.h"
#include "sequencer/SequencerClock.h"
#include "sequencer/StepEvent.h"

// Triggers every active row of the step that starts, from the pattern the chain selects for its bar, with the voice
// the pattern gives the row. A step with a ratchet starts a roll whose further hits the engine plays from `ratchets`.
class DrumStepPlayer
{
public:
    const PatternBank* bank = nullptr;
    DrumKit* kit = nullptr;
    DrumRatchets* ratchets = nullptr;    // without them (or a clock) every step plays once
    const SequencerClock* clock = nullptr; // places the rolls' hits
    SequencerMidiOut* midiOut = nullptr;   // where the hits also go as MIDI; none by default

    void onStepEvent (const StepEvent& event) noexcept;

    // The same from a pattern number chosen by the caller (0..63, taken modulo 64), whose steps are counted from the
    // global step at which it started playing.
    void onStepEvent (const StepEvent& event, int patternNumber, int64_t runStart = 0) noexcept;
};
