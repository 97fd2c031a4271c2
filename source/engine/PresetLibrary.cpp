/*
 * Lists presets as one vector: first the factory entries built once from the compiled-in preset
 * data, then the user's preset files found under a folder, sorted by name. Lookups by name ignore
 * case, accept a bare name or "Style/Name", and try the factory library before the user's files.
 * Reading an entry goes either to its file or to its slot in the built-in data. The indices from
 * indexOf and search point into the entries as of the last rescan.
 */
#include "engine/PresetLibrary.h"

#include "engine/FactoryPresetData.h"
#include "engine/PresetFile.h"
#include "engine/StateDocument.h"

#include <algorithm>

const std::vector<PresetLibrary::Entry>& PresetLibrary::factoryPresets()
{
    // Built on first use (a function-local static, initialised once even across threads) and kept
    // for the program's life. Each entry keeps its slot in the data, which read uses.
    static const std::vector<Entry> presets = []
    {
        std::vector<Entry> list;
        for (int i = 0; i < numFactoryPresetData; ++i)
        {
            const auto& data = factoryPresetData[i];
            list.push_back ({ juce::String::fromUTF8 (data.name), juce::String::fromUTF8 (data.style), true, {}, i });
        }
        return list;
    }();
    return presets;
}

juce::StringArray PresetLibrary::factoryStyles()
{
    juce::StringArray styles;
    for (const auto& entry : factoryPresets())
        styles.addIfNotAlreadyThere (entry.style);
    return styles;
}

std::optional<PresetLibrary::Entry> PresetLibrary::findFactory (const juce::String& name)
{
    // "House/Deep Pulse" splits into style "House" and name "Deep Pulse". Without a slash, inStyle
    // is empty and only the plain name comparison can match.
    const auto wanted = name.trim();
    const auto style = wanted.upToFirstOccurrenceOf ("/", false, false).trim();
    const auto inStyle = wanted.fromFirstOccurrenceOf ("/", false, false).trim();

    // The first match wins, so a name shared by two styles returns the one listed first.
    for (const auto& entry : factoryPresets())
        if (entry.name.equalsIgnoreCase (wanted)
            || (wanted.containsChar ('/') && entry.style.equalsIgnoreCase (style) && entry.name.equalsIgnoreCase (inStyle)))
            return entry;

    return std::nullopt;
}

std::optional<PresetLibrary::Entry> PresetLibrary::find (const juce::String& name, const juce::File& userFolder)
{
    if (auto entry = findFactory (name))
        return entry;

    const auto wanted = name.trim();
    // "User/My Bass" becomes "My Bass"; a name with any other prefix stays whole.
    const auto inUser = wanted.upToFirstOccurrenceOf ("/", false, false).trim().equalsIgnoreCase (userStyle)
                            ? wanted.fromFirstOccurrenceOf ("/", false, false).trim()
                            : wanted;
    // Scans the folder afresh on every call.
    const PresetLibrary library (userFolder);
    for (const auto& entry : library.getEntries())
        if (! entry.factory && entry.name.equalsIgnoreCase (inUser))
            return entry;

    return std::nullopt;
}

juce::ValueTree PresetLibrary::read (const Entry& entry)
{
    if (! entry.factory)
        return PresetFile::read (entry.file);

    // The index is checked against the table's size, so an entry with a stray index yields an
    // invalid tree rather than a read past the table.
    if (entry.factoryIndex < 0 || entry.factoryIndex >= numFactoryPresetData)
        return {};

    const auto& data = factoryPresetData[entry.factoryIndex];
    return stateTreeFromData (data.text, data.size);
}

PresetLibrary::PresetLibrary (juce::File folder) : userFolder (std::move (folder)) { rescan(); }

void PresetLibrary::rescan()
{
    // Factory entries always come first, so their positions stay the same across rescans.
    entries = factoryPresets();

    std::vector<Entry> own;
    if (userFolder.isDirectory())
        for (const auto& file : userFolder.findChildFiles (juce::File::findFiles, true, PresetFile::filePattern))
            own.push_back ({ PresetFile::presetNameOf (file), userStyle, false, file, -1 });

    std::sort (own.begin(), own.end(), [] (const Entry& a, const Entry& b)
    {
        // Sorted in natural order, so "Bass 2" comes before "Bass 10". Same-named files in
        // different folders are ordered by full path, which keeps the order stable.
        const auto byName = a.name.compareNatural (b.name);
        return byName != 0 ? byName < 0 : a.file.getFullPathName() < b.file.getFullPathName();
    });
    entries.insert (entries.end(), own.begin(), own.end());
}

int PresetLibrary::indexOf (const juce::String& style, const juce::String& name) const
{
    // When several entries share a style and name (user files in different folders), the first in
    // sort order is returned.
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].style.equalsIgnoreCase (style) && entries[i].name.equalsIgnoreCase (name))
            return (int) i;
    return -1;
}

std::vector<int> PresetLibrary::search (const juce::String& text) const
{
    // The search text is split on whitespace, so "deep pul" finds "Deep Pulse". An empty text
    // gives no words, all_of is then true, and every entry is listed.
    const auto words = juce::StringArray::fromTokens (text, true);
    std::vector<int> found;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const bool all = std::all_of (words.begin(), words.end(), [&] (const juce::String& word)
                                      { return entries[i].name.containsIgnoreCase (word); });
        if (all)
            found.push_back ((int) i);
    }
    return found;
}
