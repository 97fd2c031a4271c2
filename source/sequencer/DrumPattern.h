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

    // Bit r set: row r plays its other voice in this pattern (only the rows that have one; the engine knows which).
    Relaxed<int32_t> otherVoiceRows { 0 };

    bool playsOtherVoice (int row) const noexcept { return (otherVoiceRows.load() & (1 << row)) != 0; }
    void setPlaysOtherVoice (int row, bool other) noexcept
    {
        const auto bits = otherVoiceRows.load();
        otherVoiceRows = other ? (bits | (1 << row)) : (bits & ~(1 << row));
    }
};
