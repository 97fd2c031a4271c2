#pragma once

#include "sequencer/SynthStep.h"

#include <array>

struct SynthPattern
{
    static constexpr int numSteps = 16;

    std::array<SynthStep, numSteps> steps {};
    Relaxed<int32_t> length { 16 };   // steps before the pattern repeats, 1..16
    Relaxed<int32_t> transpose { 0 }; // semitones added when a note plays, -24..24
};
