#pragma once

#include <juce_core/juce_core.h>

// A fresh folder under the system's temporary folder, deleted with everything in it at the end of the test.
struct PresetFolder
{
    PresetFolder() { root.createDirectory(); }
    ~PresetFolder() { root.deleteRecursively(); }

    juce::File file (const juce::String& relativePath) const { return root.getChildFile (relativePath); }

    // Names of the entries directly inside, sorted: shows stray temporary files.
    juce::StringArray names() const
    {
        juce::StringArray result;
        for (const auto& entry : root.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            result.add (entry.getFileName());
        result.sort (false);
        return result;
    }

    const juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getNonexistentChildFile ("ondrel-presets", "", false);
};
