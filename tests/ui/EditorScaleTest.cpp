/*
 * Tests the editor's scale arithmetic and its effect on a live editor. EditorScale::fitting picks
 * a starting scale from the usable screen area, minus the window frame, and from any remembered
 * preference. sizeAt, ofSize and clamp convert between a scale and a size in proportion to the
 * 1400 x 853 design, between 60 % and 200 %. ScaledEditorTest's open and close rebuild the editor,
 * so a test can save and restore state in between. The processor is told before each editor is
 * destroyed.
 */
#include "support/ComponentTesting.h"
#include "support/ProcessorFixture.h"
#include "ui/EditorScale.h"
#include "ui/Fonts.h"
#include "ui/OndrelEditor.h"
#include "ui/Palette.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
// Searches depth-first and returns the first button whose text matches exactly, or null if there
// is none.
juce::Component* findButton (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == text)
            return button;
        if (auto* found = findButton (*child, text))
            return found;
    }
    return nullptr;
}

struct ScaledEditorTest : ::testing::Test
{
    ~ScaledEditorTest() override { close(); }

    void open() { editor = std::make_unique<OndrelEditor> (*fixture.processor); }
    void close()
    {
        // This guard lets close run twice, once in a test and again in the destructor.
        if (editor != nullptr)
            fixture.processor->editorBeingDeleted (editor.get());
        editor.reset();
    }

    PreparedProcessor fixture;
    std::unique_ptr<OndrelEditor> editor = std::make_unique<OndrelEditor> (*fixture.processor);
};
} // namespace

TEST (EditorScale, StartsAtTheLargestWholePercentTheScreenShows)
{
    struct Case
    {
        const char* screen;
        juce::Rectangle<int> usable;
        double preferred;
        double expected;
    };
    // The standalone window's frame: a 26-pixel title bar and a border of 5 all round, as the editor reckons it.
    const juce::BorderSize<int> frame { 31, 5, 5, 5 };
    // The frame takes 36 pixels of height and 10 of width, and the result is floored to a whole
    // percent. For 900 below a panel, 872 − 36 = 836, and 836 / 853 gives 0.98. The 4K case allows
    // 2.49, so the preferred 1.5 stands. At 480, 444 / 853 = 0.52 is raised to 0.6. A preference
    // of 0 falls back to 1.0.
    const Case cases[] {
        { "laptop 1366 x 768", { 0, 0, 1366, 768 }, 1.0, 0.85 },   // (768 - 36) / 853 = 0.858
        { "1440 x 900 below a 28-pixel panel", { 0, 28, 1440, 872 }, 1.0, 0.98 },
        { "full HD: 100 % fits", { 0, 0, 1920, 1080 }, 1.0, 1.0 },
        { "full HD, 150 % chosen before", { 0, 0, 1920, 1080 }, 1.5, 1.22 }, // 1044 / 853 = 1.224
        { "4K, 150 % chosen before", { 0, 0, 3840, 2160 }, 1.5, 1.5 },
        { "too small for even the smallest scale", { 0, 0, 800, 480 }, 1.0, 0.6 },
        { "nothing chosen yet", { 0, 0, 1920, 1080 }, 0.0, 1.0 },
    };

    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (c.expected, EditorScale::fitting (c.usable, frame, c.preferred)) << c.screen;
}

TEST (EditorScale, SizesKeepTheProportionsWithinSixtyToTwoHundredPercent)
{
    // Sizes are 1400 × scale by 853 × scale, rounded: 0.75 gives 639.75, which becomes 640. Scales
    // outside 0.6 to 2.0 take the nearer bound.
    const std::pair<double, juce::Rectangle<int>> sizes[] {
        { 1.0, { 0, 0, 1400, 853 } }, { 0.75, { 0, 0, 1050, 640 } }, { 0.6, { 0, 0, 840, 512 } },
        { 2.0, { 0, 0, 2800, 1706 } }, { 0.1, { 0, 0, 840, 512 } },  { 9.0, { 0, 0, 2800, 1706 } },
    };
    for (const auto& [scale, size] : sizes)
        EXPECT_EQ (size, EditorScale::sizeAt (scale)) << scale;

    EXPECT_DOUBLE_EQ (0.75, EditorScale::ofSize (1050, 640));
    // 700 / 1400 = 0.5, which is raised to the 0.6 floor.
    EXPECT_DOUBLE_EQ (0.6, EditorScale::ofSize (700, 900)) << "never below 60 %";
    // 1200 / 1400 = 0.857 and 640 / 853 = 0.750, so the smaller one wins.
    EXPECT_NEAR (0.75, EditorScale::ofSize (1200, 640), 0.001) << "the picture fits the lower way";
    EXPECT_DOUBLE_EQ (1.0, EditorScale::clamp (std::nan ("")));
}

TEST_F (ScaledEditorTest, AtSeventyFivePercentTheSamePictureShowsSmaller)
{
    editor->setScale (0.75);
    ASSERT_EQ (juce::Rectangle<int> (0, 0, 1050, 640), editor->getBounds());

    // The controls keep their design places; only the picture as a whole is scaled.
    auto* play = findButton (*editor, "PLAY");
    ASSERT_NE (nullptr, play);
    EXPECT_EQ (juce::Rectangle<int> (136, 8, 60, 28), play->getBounds());
    // The button's own bounds stay in design units; seen from the editor, 136, 8, 60, 28 times
    // 0.75 gives 102, 6, 45, 21.
    EXPECT_EQ (juce::Rectangle<int> (102, 6, 45, 21), editor->getLocalArea (play, play->getLocalBounds()));

    const auto image = snapshot (*editor);
    ASSERT_EQ (1050, image.getWidth());
    // 43 × 0.75 = 32.25, which falls in pixel row 32.
    EXPECT_TRUE (coloursClose (Palette::panel, image.getPixelAt (525, 32), 24)) << "line under the bar, 43 x 0.75";
    EXPECT_TRUE (coloursClose (Palette::background, image.getPixelAt (1049, 639), 0)) << "nothing is cut or left over";

    // A click lands where the control is drawn.
    editor->setVisible (true);
    // (120, 16) lies inside the scaled button's 102–147 by 6–27.
    EXPECT_EQ (play, editor->getComponentAt (juce::Point<int> (120, 16)));
}

TEST_F (ScaledEditorTest, AHostResizeKeepsTheProportionsAndTheScaleIsRemembered)
{
    editor->setBoundsConstrained ({ 0, 0, 1600, 900 });
    const auto scale = editor->getScale();
    // 1600 / 1400 = 1.143, so the height should come to about 975.
    EXPECT_NEAR (1600.0 / 1400.0, scale, 0.002);
    EXPECT_NEAR (853.0 * scale, editor->getHeight(), 1.0) << "the height follows the width";
    EXPECT_DOUBLE_EQ (scale, fixture.processor->editorSettings.scale);

    editor->setBoundsConstrained ({ 0, 0, 300, 200 });
    // 300 × 200 clamps to 0.6, which is 840 × 512.
    EXPECT_EQ (juce::Rectangle<int> (0, 0, 840, 512), editor->getBounds()) << "60 % at the least";

    // Chosen, saved with the state, and the next editor (in another session) starts there.
    editor->setScale (1.25);
    juce::MemoryBlock blob;
    fixture.processor->getStateInformation (blob);
    close();
    // Clears the remembered scale, so the 1.25 checked below can only come from the saved blob.
    fixture.processor->editorSettings.scale = 0.0;
    fixture.processor->setStateInformation (blob.getData(), (int) blob.getSize());
    open();
    EXPECT_DOUBLE_EQ (1.25, editor->getScale());
    // 1400 × 1.25 = 1750, and 853 × 1.25 = 1066.25 rounds to 1066.
    EXPECT_EQ (juce::Rectangle<int> (0, 0, 1750, 1066), editor->getBounds());
}

TEST_F (ScaledEditorTest, AFreshEditorIsAtOneHundredPercentAndResizable)
{
    EXPECT_EQ (juce::Rectangle<int> (0, 0, 1400, 853), editor->getBounds());
    EXPECT_TRUE (editor->isResizable());
    // No scale has been set, so the stored value stays 0.0, which means nothing chosen.
    EXPECT_EQ (0.0, fixture.processor->editorSettings.scale) << "nothing chosen, nothing remembered";
}

// Every caption, value box and button of the window keeps at least the smallest text height, so at 85 % on a
// 1366 x 768 screen its letters stay about 7 pixels tall. Button text follows the button's height in the stock look,
// which made the captions' 16-pixel buttons the smallest text of all.
TEST_F (ScaledEditorTest, NoLabelOrButtonTextIsSmallerThanTheSmallestTextHeight)
{
    int checked = 0;
    // Uses std::function so the lambda can call itself for each child.
    std::function<void (juce::Component&)> visit = [&] (juce::Component& component)
    {
        if (auto* label = dynamic_cast<juce::Label*> (&component); label != nullptr && label->getText().isNotEmpty())
        {
            EXPECT_GE (label->getFont().getHeight(), smallestTextHeight) << label->getText();
            ++checked;
        }
        if (auto* button = dynamic_cast<juce::TextButton*> (&component); button != nullptr && button->getHeight() > 0)
        {
            // Asks the look-and-feel for the font at the button's current height, since stock
            // button text shrinks with the button.
            const auto font = button->getLookAndFeel().getTextButtonFont (*button, button->getHeight());
            EXPECT_GE (font.getHeight(), smallestTextHeight) << button->getButtonText();
            ++checked;
        }
        for (auto* child : component.getChildren())
            visit (*child);
    };
    visit (*editor);
    // Guards against a walk that found almost nothing to check.
    EXPECT_GT (checked, 100);
}
