#pragma once

#include "engine/DrumKit.h"
#include "sequencer/PatternBank.h"
#include "sequencer/StepEvent.h"

// Triggers every active row of the step that starts, from the pattern the chain selects for its bar.
class DrumStepPlayer
{
public:
    PatternBank* bank = nullptr;
    DrumKit* kit = nullptr;

    void onStepEvent (const StepEvent& event) noexcept;

    // The same from a pattern number chosen by the caller (0..63, taken modulo 64).
    void onStepEvent (const StepEvent& event, int patternNumber) noexcept;
};
