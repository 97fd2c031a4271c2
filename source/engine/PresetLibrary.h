#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <optional>
#include <vector>

// The presets to step through: the factory library built into the instrument, by style, then the user's own preset
// files from the user folder and the folders inside it. Factory presets cannot be changed: saving one writes a copy
// into the user folder. Message thread, or any one thread at a time.
class PresetLibrary
{
public:
    // The style the user's own presets are listed under.
    static constexpr const char* userStyle = "User";

    struct Entry
    {
        juce::String name;  // the file's name without its extension
        juce::String style; // the factory style, or userStyle
        bool factory = false;
        juce::File file;    // where a user preset lives
        int factoryIndex = -1;

        // "House/Deep Pulse", "User/My Bass".
        juce::String path() const { return style + "/" + name; }
        bool operator== (const Entry& other) const { return factory == other.factory && style == other.style && name == other.name && file == other.file; }
    };

    // Every factory preset, by style and then by name, as the folders of the library sort.
    static const std::vector<Entry>& factoryPresets();
    static juce::StringArray factoryStyles();

    // A factory preset by name, ignoring case; "Style/Name" names one within a style.
    static std::optional<Entry> findFactory (const juce::String& name);

    // A preset by name, ignoring case: a factory preset ("Deep Pulse", or "House/Deep Pulse" within a style), else
    // one of the user's in the folder ("My Bass", or "User/My Bass").
    static std::optional<Entry> find (const juce::String& name, const juce::File& userFolder);

    // The document of a preset, or an invalid tree when a user's file cannot be read.
    static juce::ValueTree read (const Entry& entry);

    // The factory presets and the *.ondrel files in userFolder and below it, the user's by name.
    explicit PresetLibrary (juce::File userFolder);

    // Looks for the user's files again (after a save, or when the browser opens).
    void rescan();

    const std::vector<Entry>& getEntries() const noexcept { return entries; }
    const juce::File& getUserFolder() const noexcept { return userFolder; }

    // The entry of the given style and name (the user's by userStyle), ignoring case, or -1.
    int indexOf (const juce::String& style, const juce::String& name) const;

    // The entries whose name holds every word of the search text, ignoring case, in library order.
    std::vector<int> search (const juce::String& text) const;

private:
    juce::File userFolder;
    std::vector<Entry> entries;
};
