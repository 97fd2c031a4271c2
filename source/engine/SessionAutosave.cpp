#include "engine/SessionAutosave.h"

#include <algorithm>

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
 #include <cerrno>
 #include <csignal>
#endif

namespace
{
// The names the settings file uses, so the same readers (and a person with a text editor) understand both.
const juce::String propertiesTag { "PROPERTIES" };
const juce::String valueTag { "VALUE" };
const juce::String stateName { "filterState" };
const juce::String savedAtName { "savedAt" };
constexpr auto suffix = ".settings";

juce::XmlElement* addValue (juce::XmlElement& document, const juce::String& name, const juce::String& value)
{
    auto* element = document.createNewChildElement (valueTag);
    element->setAttribute ("name", name);
    element->setAttribute ("val", value);
    return element;
}

// "1234.settings": the copy of process 1234. A temporary file or anything else has another name.
std::optional<int> processIdOf (const juce::File& file)
{
    const auto name = file.getFileNameWithoutExtension();
    if (file.getFileExtension() != suffix || name.isEmpty() || ! name.containsOnly ("0123456789") || name.length() > 9)
        return std::nullopt;
    return name.getIntValue();
}
} // namespace

SessionAutosave::SessionAutosave (const juce::File& folder, int processId)
    : file (folder.getChildFile (juce::String (processId) + suffix))
{
}

bool SessionAutosave::update (const juce::MemoryBlock& state, double nowSeconds)
{
    if (! started)
    {
        started = true;
        kept = lastSeen = state;
        return false;
    }

    if (state != lastSeen)
    {
        lastSeen = state;
        changedAt = nowSeconds;
        if (! firstUnsavedAt.has_value())
            firstUnsavedAt = nowSeconds;
    }

    if (state == kept)
    {
        // Changed and changed back: nothing new to keep.
        changedAt.reset();
        firstUnsavedAt.reset();
        return false;
    }

    if (retryWrite)
        return saveNow (state);

    if (! changedAt.has_value())
        return false;

    const bool rested = nowSeconds - *changedAt >= quietSeconds;
    const bool waitedLongEnough = nowSeconds - *firstUnsavedAt >= longestWaitSeconds;
    if (! rested && ! waitedLongEnough)
        return false;

    return saveNow (state);
}

bool SessionAutosave::saveNow (const juce::MemoryBlock& state)
{
    started = true;
    lastSeen = state;
    retryWrite = ! write (state); // a full disk or a folder that cannot be made: tried again at the next update
    if (retryWrite)
        return false;

    kept = state;
    changedAt.reset();
    firstUnsavedAt.reset();
    return true;
}

bool SessionAutosave::write (const juce::MemoryBlock& state)
{
    if (! file.getParentDirectory().createDirectory())
        return false;

    juce::XmlElement document (propertiesTag);
    addValue (document, stateName, state.toBase64Encoding());
    addValue (document, savedAtName, juce::String (juce::Time::getCurrentTime().toMilliseconds()));

    // XmlElement::writeTo writes a temporary file beside the target, flushes it to the disk and renames it over the
    // target, so the file is always either the last copy or the new one.
    return document.writeTo (file);
}

void SessionAutosave::remove()
{
    file.deleteFile();
    started = false;
    retryWrite = false;
    changedAt.reset();
    firstUnsavedAt.reset();
}

std::optional<SessionAutosave::Orphan> SessionAutosave::read (const juce::File& source)
{
    const auto document = juce::parseXMLIfTagMatches (source, propertiesTag);
    if (document == nullptr)
        return std::nullopt;

    Orphan orphan { source, {}, {} };
    for (auto* value : document->getChildWithTagNameIterator (valueTag))
    {
        const auto name = value->getStringAttribute ("name");
        if (name == stateName)
            orphan.state.fromBase64Encoding (value->getStringAttribute ("val"));
        else if (name == savedAtName)
            orphan.savedAt = juce::Time (value->getStringAttribute ("val").getLargeIntValue());
    }

    if (orphan.state.isEmpty())
        return std::nullopt;
    if (orphan.savedAt == juce::Time())
        orphan.savedAt = source.getLastModificationTime();
    return orphan;
}

std::vector<SessionAutosave::Orphan> SessionAutosave::findOrphans (const juce::File& folder,
                                                                   const std::function<bool (int)>& isRunning)
{
    std::vector<Orphan> orphans;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, juce::String ("*") + suffix))
    {
        const auto processId = processIdOf (entry.getFile());
        if (! processId.has_value() || isRunning (*processId))
            continue;
        if (auto orphan = read (entry.getFile()))
            orphans.push_back (std::move (*orphan));
    }

    std::sort (orphans.begin(), orphans.end(), [] (const Orphan& a, const Orphan& b) { return a.savedAt > b.savedAt; });
    return orphans;
}

bool SessionAutosave::isProcessRunning (int processId)
{
#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
    // Signal 0 only asks whether the process exists; EPERM: it does, under another user.
    return processId > 0 && (::kill (processId, 0) == 0 || errno == EPERM);
#else
    juce::ignoreUnused (processId);
    return true; // unknown: never take another instance's copy
#endif
}
