#pragma once

#include "sequencer/DrumStep.h"

#include <array>
#include <cstdint>

struct DrumPattern
{
    // Row r plays the drum instrument with value r: the first eleven of the kit have a row.
    static constexpr int numRows = 11;
    static constexpr int numSteps = 16;

    std::array<std::array<DrumStep, numSteps>, numRows> steps {}; // [row][step]
    Relaxed<int32_t> length { 16 }; // 1..16
};
