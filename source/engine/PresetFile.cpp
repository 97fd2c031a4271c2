/*
 * Writes a state tree to a preset file as XML and reads one back. Each saved file's presetName
 * attribute is set from the file's own name. A save replaces the target only after a complete copy
 * has been written to a temporary file beside it and its size checked.
 */
#include "engine/PresetFile.h"

#include "engine/StateDocument.h"

juce::File PresetFile::defaultFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Ondrel").getChildFile ("Presets");
}

juce::File PresetFile::withPresetExtension (const juce::File& chosen) { return chosen.withFileExtension (extension); }

juce::String PresetFile::presetNameOf (const juce::File& file) { return file.getFileNameWithoutExtension(); }

// Returns false for a tree that gives no XML, an unset target, or a folder. Writing through a
// temporary file means a failed save leaves any existing file at the target as it was.
bool PresetFile::save (const juce::ValueTree& state, const juce::File& target)
{
    const auto xml = state.createXml();
    if (xml == nullptr || target == juce::File() || target.isDirectory())
        return false;

    // Overwrites whatever presetName the tree carried, so the stored name always follows the
    // chosen file name.
    xml->setAttribute ("presetName", presetNameOf (target));
    target.getParentDirectory().createDirectory();

    juce::MemoryOutputStream text;
    xml->writeTo (text);

    juce::TemporaryFile temporary (target);
    {
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk() || ! out.write (text.getData(), text.getDataSize()))
            return false;

        out.flush();
        if (out.getStatus().failed())
            return false;
    }

    // A full disk can cut a write short without the stream reporting an error: only the size tells.
    if (temporary.getFile().getSize() != (juce::int64) text.getDataSize())
        return false;

    // Reached only once the write, the flush, the status and the size checks have all passed.
    return temporary.overwriteTargetFileWithTemporary();
}

// Returns an invalid tree when the file cannot be read; otherwise whatever stateTreeFromData makes
// of its bytes.
juce::ValueTree PresetFile::read (const juce::File& file)
{
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data))
        return {};

    return stateTreeFromData (data.getData(), data.getSize());
}

juce::String PresetFile::saveFailedMessage (const juce::File& target) { return "Could not save " + target.getFullPathName(); }

juce::String PresetFile::notAPresetMessage (const juce::File& file)
{
    return file.getFileName() + " is not a valid Ondrel preset.";
}
