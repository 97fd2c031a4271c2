/*
 * Drives the editor's preset save and load code with an already-chosen file, so no dialog opens.
 * Each test gets a scratch folder, a prepared processor and an editor built on it. The helpers
 * read the preset label, call the timer by hand and read the drum step buttons.
 * writeDistinctPreset saves another processor's state, so a load visibly changes both a parameter
 * and the grids. The save and load calls return an error message, which is empty on success.
 */
#include "support/ComponentTesting.h"
#include "support/PatternBankComparison.h"
#include "support/ScratchFolder.h"
#include "support/ProcessorFixture.h"
#include "ui/OndrelEditor.h"
#include "engine/PresetFile.h"

#include <gtest/gtest.h>

#include <memory>

// Friend of the editor: drives what the preset dialogs do once the user has chosen a file.
class EditorPresetTest : public ::testing::Test
{
protected:
    // The body runs before any member is destroyed, so the processor still exists when it is told
    // its editor is going.
    ~EditorPresetTest() override
    {
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    juce::String saveAs (const juce::File& chosen) { return editor->savePresetTo (chosen); }
    juce::String loadFrom (const juce::File& chosen) { return editor->loadPresetFrom (chosen); }
    juce::String presetName() const { return editor->presetNameLabel.getText(); }
    // Calls the timer callback directly, so a test can check what one timer pass refreshes.
    void tick() { editor->timerCallback(); }

    bool drumCellLit (int row, int step)
    {
        // Reads the buttons in child order, 16 per row, so row 2 step 7 is index 39.
        return childrenOfType<DrumPanel::StepButton> (editor->drumPanel)[(size_t) (row * 16 + step)]->getToggleState();
    }

    PatternBank& bank() { return processor.getEngine().getPatternBank(); }

    // A preset in the folder whose kick plays only on step 5 and whose cutoff is moved.
    juce::File writeDistinctPreset (const juce::String& name)
    {
        // Uses a separate processor, so the fixture's state stays as it was until the test loads
        // the file.
        OndrelProcessor source;
        source.parameterRefs.filterCutoff.setValueNotifyingHost (0.2f);
        // Records the value as read back through rawValue, so the load test compares like with
        // like rather than with 0.2.
        presetCutoff = rawValue (source, source.parameterRefs.filterCutoff);
        auto& sourceBank = source.getEngine().getPatternBank();
        // Turns off every step of row 0 and then sets only step 5, so the demo's kick on step 0
        // goes dark after a load.
        for (auto& step : sourceBank.drumPatterns[0].steps[0])
            step.active = false;
        sourceBank.drumPatterns[0].steps[0][5].active = true;
        const auto file = folder.file (name);
        EXPECT_TRUE (PresetFile::save (source.createStateTree(), file));
        return file;
    }

    float presetCutoff = 0.0f;
    ScratchFolder folder;
    PreparedProcessor fixture;
    // Members are initialised in declaration order, so the fixture exists before this reference
    // and before the editor below.
    OndrelProcessor& processor = *fixture.processor;
    std::unique_ptr<OndrelEditor> editor = std::make_unique<OndrelEditor> (processor);
};

TEST_F (EditorPresetTest, SavingWritesTheOndrelFileAndShowsItsName)
{
    struct Case { const char* chosen; const char* written; const char* name; };
    // Any extension is swapped for .ondrel and dropped from the name; for "My.Preset" only the
    // part after the last dot goes.
    const Case cases[] = {
        { "Bass", "Bass.ondrel", "Bass" },
        { "Lead.txt", "Lead.ondrel", "Lead" },
        { "My.Preset", "My.ondrel", "My" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (saveAs (folder.file (c.chosen)), "") << c.chosen;
        EXPECT_EQ (presetName(), c.name);
        const auto xml = juce::parseXML (folder.file (c.written));
        ASSERT_NE (xml, nullptr) << c.written;
        EXPECT_EQ (xml->getTagName(), "OndrelState");
        EXPECT_EQ (xml->getStringAttribute ("version"), "4");
        EXPECT_EQ (xml->getStringAttribute ("presetName"), c.name);
    }

    // Only the .ondrel files are written; no file keeps the chosen name.
    EXPECT_EQ (folder.fileNames(), (juce::StringArray { "Bass.ondrel", "Lead.ondrel", "My.ondrel" }));
}

TEST_F (EditorPresetTest, AFailedSaveNamesTheFullPathAndKeepsTheLabel)
{
    ASSERT_EQ (saveAs (folder.file ("Kept")), "");
    const auto blocked = folder.file ("Taken.ondrel");
    // A directory at the target path makes the write fail.
    ASSERT_TRUE (blocked.createDirectory());

    // "Taken.txt" resolves to the blocked Taken.ondrel, and the message gives that full path
    // rather than the chosen name.
    EXPECT_EQ (saveAs (folder.file ("Taken.txt")), "Could not save " + blocked.getFullPathName());
    EXPECT_EQ (presetName(), "Kept");
    EXPECT_TRUE (blocked.isDirectory());
}

TEST_F (EditorPresetTest, LoadingShowsTheFileNameAndRefreshesTheGridsOnce)
{
    const auto file = writeDistinctPreset ("Groove.ondrel");
    ASSERT_TRUE (drumCellLit (0, 0)) << "the demo's kick on step 0";
    const auto revision = processor.stateRevision.load();

    EXPECT_EQ (loadFrom (file), "");

    EXPECT_EQ (presetName(), "Groove");
    // A load raises the revision by exactly one.
    EXPECT_EQ (processor.stateRevision.load(), revision + 1);
    EXPECT_FALSE (drumCellLit (0, 0)) << "grids show the preset at once";
    EXPECT_TRUE (drumCellLit (0, 5));
    EXPECT_FLOAT_EQ (rawValue (processor, processor.parameterRefs.filterCutoff), presetCutoff);

    // A change the grids were not told about stays hidden unless the timer refreshes them a second time.
    bank().drumPatterns[0].steps[0][9].active = true;
    tick();
    // Step 9 was set behind the grids' back, so it stays unlit unless the timer refreshes the
    // grids again.
    EXPECT_FALSE (drumCellLit (0, 9)) << "the timer refreshed the grids again";
}

TEST_F (EditorPresetTest, TheLabelShowsTheFileNameNotTheNameInside)
{
    const auto original = writeDistinctPreset ("Original.ondrel");
    const auto copy = folder.file ("Renamed Copy.ondrel");
    ASSERT_TRUE (original.copyFileTo (copy));

    EXPECT_EQ (loadFrom (copy), "");
    EXPECT_EQ (presetName(), "Renamed Copy");
}

TEST_F (EditorPresetTest, ABareParameterFileChangesTheSoundKeepsThePatternsAndStillRefreshes)
{
    OndrelProcessor source;
    source.parameterRefs.bpm.setValueNotifyingHost (1.0f);
    const auto file = folder.file ("Params.ondrel");
    // Writes only the parameter tree, with no pattern data.
    ASSERT_TRUE (source.parameters.copyState().createXml()->writeTo (file));

    // Pattern content the grids do not know of yet: a refresh shows it.
    bank().drumPatterns[0].steps[2][7].active = true;
    EXPECT_EQ (loadFrom (file), "");

    EXPECT_EQ (presetName(), "Params");
    // The normalised maximum, 1.0, reads back as 200.
    EXPECT_FLOAT_EQ (rawValue (processor, processor.parameterRefs.bpm), 200.0f);
    EXPECT_TRUE (bank().drumPatterns[0].steps[2][7].active) << "patterns stay";
    // The grids are refreshed even though the file held no patterns.
    EXPECT_TRUE (drumCellLit (2, 7)) << "grids refreshed";
}

TEST_F (EditorPresetTest, AFileThatIsNotAPresetIsNamedAndChangesNothing)
{
    ASSERT_EQ (saveAs (folder.file ("Before")), "");
    const auto before = processor.createStateTree();
    const auto revision = processor.stateRevision.load();

    const auto text = folder.file ("x.ondrel");
    ASSERT_TRUE (text.replaceWithText ("hello, this is just text"));
    const auto foreign = folder.file ("other.xml");
    ASSERT_TRUE (foreign.replaceWithText (R"(<?xml version="1.0"?><Song tempo="120"/>)"));

    // Load failures name the file only, whereas save failures give the full path.
    EXPECT_EQ (loadFrom (text), "x.ondrel is not a valid Ondrel preset.");
    EXPECT_EQ (loadFrom (foreign), "other.xml is not a valid Ondrel preset.");
    EXPECT_EQ (loadFrom (folder.file ("missing.ondrel")), "missing.ondrel is not a valid Ondrel preset.");

    EXPECT_EQ (presetName(), "Before");
    EXPECT_EQ (processor.stateRevision.load(), revision);
    // Neither the processor state nor the revision changed after three failed loads.
    EXPECT_TRUE (before.isEquivalentTo (processor.createStateTree()));
}
