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
