#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The choices of the last export, offered again by the next one and kept with the instrument's saved state.
struct ExportSettings
{
    static inline const juce::Identifier type { "Export" };

    static constexpr int numRateChoices = 4; // 44.1, 48 and 96 kHz, and the device's rate
    static constexpr int numFormatChoices = 3; // 16-bit, 24-bit, 32-bit float

    int rateChoice = 0;
    int formatChoice = 1;
    int loops = 4; // of the selected pattern, when the song does not play

    juce::ValueTree toTree() const;
    // From the node of that type under `state`; missing values keep their defaults, others are clamped.
    void readFrom (const juce::ValueTree& state);
};
