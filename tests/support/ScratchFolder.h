#pragma once

#include <juce_core/juce_core.h>

// A fresh empty folder under the system's temporary folder, removed with everything in it at the end of the test.
struct ScratchFolder
{
    ScratchFolder()
    {
        // A unique name: CTest runs tests in parallel processes, which would otherwise pick the same free name.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("ondrel-test-" + juce::Uuid().toString());
        folder.createDirectory();
    }

    ~ScratchFolder() { folder.deleteRecursively(); }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    // Every file in the folder, hidden ones included, by name.
    juce::StringArray fileNames() const
    {
        juce::StringArray names;
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
            names.add (f.getFileName());
        names.sort (false);
        return names;
    }

    juce::File folder;
};
