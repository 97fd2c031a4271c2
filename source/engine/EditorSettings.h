#pragma once

#include <juce_data_structures/juce_data_structures.h>

// What the window keeps in the instrument's saved state (a host's project, the standalone application's settings)
// besides the sound and the patterns: the scale the user chose and the name of the preset last saved or loaded.
// Preset files leave it out. Written and read on the message thread.
struct EditorSettings
{
    static inline const juce::Identifier type { "Editor" };
    static inline const juce::Identifier scaleProperty { "scale" };
    static inline const juce::Identifier presetNameProperty { "presetName" };
    static inline const juce::Identifier presetStyleProperty { "presetStyle" };

    double scale = 0.0;      // 0 until the user chooses one
    juce::String presetName; // empty until a preset is saved or loaded, or INIT is pressed
    juce::String presetStyle; // the library's style of that preset ("User" for the user's own), or empty

    // An "Editor" node for the state document, or an invalid tree when there is nothing to keep, so a document
    // without either stays exactly the version 2 document it was.
    juce::ValueTree toTree() const;

    // From a whole state document: its "Editor" node; without one (an older document, or a preset file, whose
    // root may name it) the name becomes the root's "presetName" or empty, and the scale stays as it is.
    void readFrom (const juce::ValueTree& state);
};
