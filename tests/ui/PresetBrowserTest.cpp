#include "support/ComponentTesting.h"
#include "support/JuceStringPrinting.h"
#include "support/ProcessorFixture.h"
#include "support/ScratchFolder.h"
#include "ui/OndrelEditor.h"
#include "engine/PresetFile.h"
#include "engine/StateDocument.h"

#include <gtest/gtest.h>

#include <memory>

// Friend of the editor: the preset browser in the transport bar, its list, and loads while the transport runs.
class PresetBrowserTest : public ::testing::Test
{
protected:
    PresetBrowserTest()
    {
        // The user's own presets come from a folder of the test's, so the library is the same on every machine.
        library = PresetLibrary (userFolder.folder);
    }

    ~PresetBrowserTest() override
    {
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    const std::vector<PresetLibrary::Entry>& entries() { return library.getEntries(); }
    juce::String label() { return nameLabel.getText(); }
    void showBrowser (bool visible) { editor->presets.setListVisible (visible); }
    juce::File offered() const { return editor->presets.fileToOffer(); }
    juce::String saveTo (const juce::File& file) { return editor->savePresetTo (file); }
    float bpm() { return rawValue (processor, processor.parameterRefs.bpm); }
    float bpmOf (const PresetLibrary::Entry& entry)
    {
        OndrelProcessor other;
        EXPECT_TRUE (other.loadStateTree (PresetLibrary::read (entry)));
        return rawValue (other, other.parameterRefs.bpm);
    }

    // The window's timer, often enough for the modified mark (checked every few ticks) to catch up.
    void ticks (int count = 5)
    {
        for (int i = 0; i < count; ++i)
            editor->timerCallback();
    }

    void play (int samples)
    {
        juce::AudioBuffer<float> block (2, 512);
        juce::MidiBuffer midi;
        for (int done = 0; done < samples; done += 512)
            processor.processBlock (block, midi);
    }

    ScratchFolder userFolder;
    PreparedProcessor fixture;
    OndrelProcessor& processor = *fixture.processor;
    std::unique_ptr<OndrelEditor> editor = std::make_unique<OndrelEditor> (processor);
    juce::Button& previous = editor->presets.previousButton;
    juce::Button& next = editor->presets.nextButton;
    PresetBrowser& browser = editor->presets.browser;
    juce::Label& nameLabel = editor->presetNameLabel;
    juce::TextButton& clearDrum = editor->clearDrumButton;
    PresetLibrary& library = editor->presets.library;
};

// The arrows live in the right end of the preset name's room, which keeps its place; the list drops down below the
// transport bar, hidden until asked for.
TEST_F (PresetBrowserTest, TheArrowsSitInTheNamesRoomAndTheListDropsDownBelowTheBar)
{
    const auto name = nameLabel.getBounds();
    EXPECT_EQ (name, juce::Rectangle<int> (1014, 8, 120, 28));
    for (auto* arrow : { &previous, &next })
    {
        EXPECT_TRUE (name.contains (arrow->getBounds())) << arrow->getName();
        EXPECT_GE (arrow->getX(), name.getRight() - nameLabel.getBorderSize().getRight());
    }
    EXPECT_FALSE (previous.getBounds().intersects (next.getBounds()));

    EXPECT_FALSE (browser.isVisible());
    showBrowser (true);
    EXPECT_TRUE (browser.isVisible());
    EXPECT_EQ (browser.getBounds(), juce::Rectangle<int> (1134 - PresetBrowser::width, 44, PresetBrowser::width, PresetBrowser::height));
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (browser.isVisible());
}

// From no preset, the next arrow loads the library's first, and then steps on; the previous arrow steps back and
// round to the end. Each load brings the preset's sound and name.
TEST_F (PresetBrowserTest, TheArrowsStepThroughTheLibrary)
{
    ASSERT_TRUE (PresetFile::save (OndrelProcessor().createStateTree(), userFolder.file ("Mine.ondrel")));
    library.rescan();
    ASSERT_EQ (entries().back().path(), "User/Mine");

    leftClick (next);
    EXPECT_EQ (label(), entries()[0].name);
    EXPECT_FLOAT_EQ (bpm(), bpmOf (entries()[0]));
    leftClick (next);
    EXPECT_EQ (label(), entries()[1].name);
    EXPECT_EQ (processor.editorSettings.presetStyle, entries()[1].style);
    leftClick (previous);
    leftClick (previous);
    EXPECT_EQ (label(), "Mine") << "round to the user's own at the end";
    EXPECT_EQ (processor.editorSettings.presetStyle, PresetLibrary::userStyle);
}

// Each load is one undo step: undo brings back the sound, the patterns and the name from before it.
TEST_F (PresetBrowserTest, LoadingIsOneUndoStep)
{
    const auto demoPatterns = patternsToTree (processor.getEngine().getPatternBank());
    leftClick (next);
    leftClick (next);
    ASSERT_EQ (label(), entries()[1].name);
    EXPECT_EQ (editor->getHistory().getUndoName(), "Load " + entries()[1].name);

    editor->undo();
    EXPECT_EQ (label(), entries()[0].name);
    editor->undo();
    EXPECT_EQ (label(), juce::String());
    EXPECT_FLOAT_EQ (bpm(), 120.0f);
    EXPECT_TRUE (patternsToTree (processor.getEngine().getPatternBank()).isEquivalentTo (demoPatterns));
    EXPECT_FALSE (editor->getHistory().canUndo());

    editor->redo();
    EXPECT_EQ (label(), entries()[0].name);
    EXPECT_FLOAT_EQ (bpm(), bpmOf (entries()[0]));
}

// The name is marked once the preset has been changed, and unmarked when the change is undone.
TEST_F (PresetBrowserTest, TheNameIsMarkedWhileThePresetIsModified)
{
    leftClick (next);
    ticks();
    const auto name = entries()[0].name;
    EXPECT_EQ (label(), name);

    leftClick (clearDrum);
    ticks();
    EXPECT_EQ (label(), name + " *");

    editor->undo();
    ticks();
    EXPECT_EQ (label(), name);
}

// The list holds every preset under its style's heading; the search narrows it to the names holding every word; Up
// and Down load the previous and next of what shows.
TEST_F (PresetBrowserTest, TheListIsSearchedByNameAndSteppedWithTheArrowKeys)
{
    showBrowser (true);
    EXPECT_EQ (browser.shownEntries().size(), entries().size());
    EXPECT_EQ (browser.list.getModel()->getNumRows(),
               (int) (entries().size() + (size_t) PresetLibrary::factoryStyles().size()));

    const auto& wanted = entries()[5];
    const auto word = wanted.name.upToFirstOccurrenceOf (" ", false, false).toLowerCase();
    browser.search (word);
    const auto shown = browser.shownEntries();
    ASSERT_FALSE (shown.empty());
    for (const auto index : shown)
        EXPECT_TRUE (entries()[(size_t) index].name.containsIgnoreCase (word));

    EXPECT_TRUE (editor->keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_EQ (label(), entries()[(size_t) shown.front()].name);
    if (shown.size() > 1)
    {
        EXPECT_TRUE (editor->keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
        EXPECT_EQ (label(), entries()[(size_t) shown[1]].name);
        EXPECT_TRUE (editor->keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    }
    EXPECT_EQ (label(), entries()[(size_t) shown.front()].name);

    browser.search ("no preset is called this");
    EXPECT_TRUE (browser.shownEntries().empty());
    EXPECT_FALSE (browser.step (1));
}

// While the sequencer plays a pick waits for the bar line - its name in yellow meanwhile, the transport running on -
// and is then one undo step back to what played before.
TEST_F (PresetBrowserTest, APickWhilePlayingWaitsForTheBarLine)
{
    auto& clock = processor.getEngine().getClock();
    clock.requestStart();
    play (44100 / 2);

    leftClick (next);
    EXPECT_TRUE (processor.pendingLoad.isWaiting());
    EXPECT_EQ (label(), entries()[0].name);
    EXPECT_EQ (nameLabel.findColour (juce::Label::textColourId), Palette::playhead);
    EXPECT_FLOAT_EQ (bpm(), 120.0f);
    EXPECT_FALSE (editor->getHistory().canUndo());

    play (2 * 88200);
    processor.pendingLoad.poll();
    ticks();
    EXPECT_TRUE (clock.isPlaying());
    EXPECT_FALSE (processor.pendingLoad.isWaiting());
    EXPECT_FLOAT_EQ (bpm(), bpmOf (entries()[0]));
    EXPECT_EQ (label(), entries()[0].name);
    EXPECT_NE (nameLabel.findColour (juce::Label::textColourId), Palette::playhead);

    editor->undo();
    EXPECT_FLOAT_EQ (bpm(), 120.0f);
    EXPECT_FALSE (editor->getHistory().canUndo());
}

// A factory preset is read-only: SAVE offers a copy of it in the user folder, which then is the user's own.
TEST_F (PresetBrowserTest, SavingAFactoryPresetWritesACopyIntoTheUserFolder)
{
    EXPECT_EQ (offered(), userFolder.file ("My Preset.ondrel"));

    leftClick (next);
    const auto factory = entries()[0];
    const auto copyFile = offered();
    EXPECT_EQ (copyFile, userFolder.file (factory.name + ".ondrel"));

    PreparedProcessor::setParameter (processor.parameterRefs.bpm, 101.0f);
    EXPECT_EQ (saveTo (copyFile), juce::String());
    EXPECT_EQ (processor.editorSettings.presetStyle, PresetLibrary::userStyle);
    EXPECT_EQ (offered(), copyFile) << "from now on the copy is the one to save";

    const auto copy = library.indexOf (PresetLibrary::userStyle, factory.name);
    ASSERT_GE (copy, 0);
    EXPECT_FLOAT_EQ (bpmOf (entries()[(size_t) copy]), 101.0f);
    EXPECT_FLOAT_EQ (bpmOf (factory), bpmOf (PresetLibrary::factoryPresets()[0])) << "the factory preset stays as it was";
    EXPECT_NE (bpmOf (factory), 101.0f);
}
