#include "plugin/OndrelPlugin.h"
#include "ui/OndrelEditor.h"

#include <gtest/gtest.h>

#include <memory>

TEST (OndrelPlugin, FactoryMakesTheProcessorWithItsEditor)
{
    std::unique_ptr<juce::AudioProcessor> made (createPluginFilter());
    auto* processor = dynamic_cast<OndrelProcessor*> (made.get());
    ASSERT_NE (processor, nullptr);
    EXPECT_TRUE (processor->hasEditor());

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
    EXPECT_NE (dynamic_cast<OndrelEditor*> (editor.get()), nullptr);

    // As a wrapper does before it deletes the editor.
    processor->editorBeingDeleted (editor.get());
}

namespace
{
// The editor's own button with the given text, first in the order the window was built.
juce::Button* findButton (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == text)
            return button;
        if (auto* inside = findButton (*child, text))
            return inside;
    }
    return nullptr;
}

int gatesOf (const SynthPattern& pattern)
{
    int gates = 0;
    for (const auto& step : pattern.steps)
        gates += step.gate ? 1 : 0;
    return gates;
}
} // namespace

// Hosts open and close plug-in windows all the time: undo, redo and what the window had chosen belong to the
// instrument, not to the window. Through the plug-in's own editor lifecycle, as a wrapper runs it.
TEST (OndrelPlugin, UndoRedoAndSelectionsOutliveTheEditor)
{
    std::unique_ptr<juce::AudioProcessor> made (createPluginFilter());
    auto& processor = dynamic_cast<OndrelProcessor&> (*made);
    const auto& bass = processor.getEngine().getPatternBank().synthPatterns[0];
    const auto demoGates = gatesOf (bass);
    ASSERT_GT (demoGates, 0) << "the demo's bass line has notes to clear";

    const auto closeEditor = [&] (std::unique_ptr<juce::AudioProcessorEditor>& editor)
    {
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    };
    const auto ctrl = [] (char key, bool shift = false)
    {
        return juce::KeyPress (key, juce::ModifierKeys::ctrlModifier | (shift ? juce::ModifierKeys::shiftModifier : 0), 0);
    };

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    ASSERT_NE (findButton (*editor, "UNDO"), nullptr);
    processor.session.clearPattern (0); // as the window's CLEAR does
    ASSERT_EQ (gatesOf (bass), 0);
    processor.session.getSongModel().selectPattern (3);
    processor.session.setSelectedDrumRow (4);
    processor.session.getGenerators().bass.density = 90;
    closeEditor (editor);

    editor.reset (processor.createEditorIfNeeded());
    EXPECT_TRUE (editor->keyPressed (ctrl ('z')));
    EXPECT_EQ (gatesOf (bass), demoGates) << "undo in a new window brings back what the old one cleared";
    closeEditor (editor);

    editor.reset (processor.createEditorIfNeeded());
    EXPECT_TRUE (editor->keyPressed (ctrl ('z', true)));
    EXPECT_EQ (gatesOf (bass), 0) << "and redo after another reopening clears it again";
    EXPECT_EQ (processor.session.getSongModel().getSelectedPattern(), 3);
    EXPECT_EQ (processor.session.getSelectedDrumRow(), 4);
    EXPECT_EQ (processor.session.getGenerators().bass.density, 90);
    closeEditor (editor);
}
