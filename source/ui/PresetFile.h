#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The ".ondrel" preset file: the state document as XML text with the preset's name on the root. Everything here
// works without a dialog; the editor only adds the choosing and the messages.
class PresetFile
{
public:
    static constexpr const char* extension = ".ondrel";
    static constexpr const char* filePattern = "*.ondrel";

    // Documents/Ondrel/Presets: where the dialogs start, not a place presets must live.
    static juce::File defaultFolder();

    // Whatever extension the user typed is replaced: Bass and Bass.txt both give Bass.ondrel, My.Preset gives My.ondrel.
    static juce::File withPresetExtension (const juce::File& chosen);

    // The file's name without folder and extension.
    static juce::String presetNameOf (const juce::File& file);

    // Writes the document, named after the file, into a temporary file beside the target and then moves it over the
    // target, so a failed save never leaves a half-written file in place of a good one. Creates the parent folder.
    static bool save (const juce::ValueTree& state, const juce::File& target);

    // The document a preset file holds, or an invalid tree when the file is missing, empty or not XML. A state the
    // standalone application's Options menu saved (the host blob's binary form) reads too.
    static juce::ValueTree read (const juce::File& file);

    static juce::String saveFailedMessage (const juce::File& target);
    static juce::String notAPresetMessage (const juce::File& file);
};
