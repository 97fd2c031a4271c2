/*
 * Tests that the editor's window scale and preset name round-trip through the processor's host
 * state blob but stay out of the state tree that presets use, that an older blob from the test
 * data keeps the current scale and clears the name and style, that scale values which are no valid
 * scale read as 0, and that a saved state file and a preset file each load through the other's
 * reader. The helpers open fixture files from the test data folder and capture a processor's blob.
 */
#include "engine/OndrelProcessor.h"
#include "engine/StateDocument.h"
#include "support/JuceStringPrinting.h"
#include "support/ScratchFolder.h"
#include "engine/PresetFile.h"

#include <gtest/gtest.h>

namespace
{
juce::File dataFile (const char* name) { return juce::File (ONDREL_TEST_DATA_DIR).getChildFile (name); }

// Returns the bytes getStateInformation writes, the same blob a host would store for the
// processor.
juce::MemoryBlock blobOf (OndrelProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}
} // namespace

TEST (EditorSettings, ScaleAndPresetNameTravelInTheHostBlobButNotInPresets)
{
    OndrelProcessor source;
    source.editorSettings.scale = 1.25;
    source.editorSettings.presetName = "Night Bass";

    const auto blob = blobOf (source);
    OndrelProcessor restored;
    restored.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_DOUBLE_EQ (1.25, restored.editorSettings.scale);
    EXPECT_EQ (juce::String ("Night Bass"), restored.editorSettings.presetName);

    // createStateTree is what presets are built from, so a missing "Editor" child shows the window
    // settings never reach them.
    EXPECT_FALSE (source.createStateTree().getChildWithName ("Editor").isValid()) << "presets carry no window";
}

TEST (EditorSettings, AnOlderBlobClearsTheNameAndKeepsTheScale)
{
    juce::MemoryBlock blob;
    ASSERT_TRUE (dataFile ("state-version2.bin").loadFileAsData (blob));

    OndrelProcessor processor;
    // All three fields start non-empty, so the checks below can tell which ones the old blob
    // clears and which it leaves.
    processor.editorSettings = { 1.5, "Old name", "House" };
    processor.setStateInformation (blob.getData(), (int) blob.getSize());

    EXPECT_DOUBLE_EQ (1.5, processor.editorSettings.scale);
    EXPECT_EQ (juce::String(), processor.editorSettings.presetName) << "the loaded state is not the named preset";
    EXPECT_EQ (juce::String(), processor.editorSettings.presetStyle);
}

TEST (EditorSettings, ValuesThatAreNoScaleAreDropped)
{
    for (const auto* stored : { "0", "-1", "nan", "inf", "big" })
    {
        auto state = OndrelProcessor().createStateTree();
        juce::ValueTree editor ("Editor");
        editor.setProperty ("scale", stored, nullptr);
        state.appendChild (editor, nullptr);

        // Starting at 1.0 shows readFrom overwrites the scale with 0 for each rejected value
        // rather than keeping what was there.
        EditorSettings settings { 1.0, {}, {} };
        settings.readFrom (state);
        EXPECT_EQ (0.0, settings.scale) << stored;
    }
}

// The standalone application's Options menu saves and loads the host blob; LOAD and the renderer read presets. Each
// kind of file now reads in the other's place.
TEST (EditorSettings, AStateFileAndAPresetFileReadInEachOthersPlace)
{
    OndrelProcessor source;
    source.getEngine().getPatternBank().drumPatterns[0].steps[9][3].active = true;
    source.editorSettings.presetName = "Saved state";
    const auto blob = blobOf (source);

    ScratchFolder scratch;
    const auto stateFile = scratch.file ("state.ondrel");
    // The raw host blob is written to disk as is, so PresetFile::read has to recognise that format
    // as well as a preset's.
    ASSERT_TRUE (stateFile.replaceWithData (blob.getData(), blob.getSize()));
    const auto fromStateFile = PresetFile::read (stateFile);
    ASSERT_TRUE (fromStateFile.isValid());
    OndrelProcessor loaded;
    ASSERT_TRUE (loaded.loadStateTree (fromStateFile));
    EXPECT_TRUE (loaded.getEngine().getPatternBank().drumPatterns[0].steps[9][3].active.load());

    juce::MemoryBlock preset;
    ASSERT_TRUE (dataFile ("version2.ondrel").loadFileAsData (preset));
    OndrelProcessor fromPreset;
    // A preset file handed to the host entry point must still load, taking its name from inside
    // the file.
    fromPreset.setStateInformation (preset.getData(), (int) preset.getSize());
    EXPECT_EQ (1, fromPreset.stateRevision.load());
    EXPECT_EQ (juce::String ("Version 2"), fromPreset.editorSettings.presetName) << "the name inside the preset";
}
