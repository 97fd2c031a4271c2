#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

class OndrelProcessor;

// What a preset holds that a user shapes: every parameter's value, every pattern and the song - but not which
// pattern is selected nor the play mode, which change while a preset plays without changing the preset. The window
// compares the instrument with the preset it loaded to mark it as modified. Message thread.
class PresetContent
{
public:
    PresetContent() = default;

    // What the instrument holds now.
    static PresetContent of (OndrelProcessor& processor);

    // What the instrument would hold after loading the document (a document without parameters or patterns keeps
    // the instrument's); empty for a document it would refuse.
    static PresetContent of (const juce::ValueTree& document, OndrelProcessor& processor);

    bool isEmpty() const noexcept { return values.empty(); }

    // The same values (to a ten-thousandth of each parameter's range) and the same patterns and song.
    bool matches (const PresetContent& other) const;

private:
    std::vector<float> values; // normalised, in the processor's parameter order
    juce::ValueTree patterns;
};
