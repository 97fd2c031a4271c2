#include "support/ComponentTesting.h"
#include "ui/FineSlider.h"

#include <gtest/gtest.h>

namespace
{
juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position, juce::ModifierKeys mods,
                          juce::Point<float> downAt, juce::Time now = juce::Time::getCurrentTime())
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component,
                             now, downAt, now, 1, false);
}

struct FineSliderFixture : ::testing::Test
{
    FineSliderFixture()
    {
        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        knob.setRange (0.0, 1.0);
        knob.setValue (0.5);
        knob.setBounds (0, 0, 80, 80);
    }

    // Presses at (40, 40), then drags to each x in turn with its modifiers; returns the value after each.
    std::vector<double> drag (std::initializer_list<std::pair<float, juce::ModifierKeys>> moves,
                              juce::ModifierKeys downMods = left)
    {
        const juce::Point<float> start (40.0f, 40.0f);
        knob.mouseDown (mouseAt (knob, start, downMods, start));
        std::vector<double> values;
        for (const auto& [x, mods] : moves)
        {
            knob.mouseDrag (mouseAt (knob, { x, 40.0f }, mods, start));
            values.push_back (knob.getValue());
        }
        knob.mouseUp (mouseAt (knob, { 40.0f, 40.0f }, left, start));
        return values;
    }

    static inline const juce::ModifierKeys left { juce::ModifierKeys::leftButtonModifier };
    static inline const juce::ModifierKeys shift { juce::ModifierKeys::leftButtonModifier
                                                   | juce::ModifierKeys::shiftModifier };
    FineSlider knob;
};
} // namespace

TEST_F (FineSliderFixture, ShiftDragMovesTenTimesLessAndNeverJumps)
{
    // The full range is 250 pixels of travel: 25 pixels are 0.1, or 0.01 with Shift.
    EXPECT_NEAR (0.6, drag ({ { 65.0f, left } })[0], 1e-9);

    knob.setValue (0.5);
    EXPECT_NEAR (0.51, drag ({ { 65.0f, shift } }, shift)[0], 1e-9) << "Shift held from the press";

    // Coarse for 25 px, fine for the next 25, coarse again for 25: 0.1 + 0.01 + 0.1, and no jump at either change.
    knob.setValue (0.5);
    const auto values = drag ({ { 65.0f, left }, { 65.0f, shift }, { 90.0f, shift }, { 90.0f, left }, { 115.0f, left } });
    EXPECT_NEAR (0.6, values[0], 1e-9);
    EXPECT_NEAR (0.6, values[1], 1e-9) << "pressing Shift alone moves nothing";
    EXPECT_NEAR (0.61, values[2], 1e-9);
    EXPECT_NEAR (0.61, values[3], 1e-9) << "letting go of Shift alone moves nothing";
    EXPECT_NEAR (0.71, values[4], 1e-9);
}

TEST_F (FineSliderFixture, AFineDragOnAJumpingLinearSliderStartsFromItsValue)
{
    knob.setSliderStyle (juce::Slider::LinearHorizontal);
    knob.setBounds (0, 0, 200, 20);
    knob.setValue (0.2);

    // A plain press at x = 40 would jump there; with Shift the value stays and moves a tenth of the mouse's way.
    const auto values = drag ({ { 40.0f, shift }, { 60.0f, shift } }, shift);
    EXPECT_NEAR (0.2, values[0], 1e-9);
    EXPECT_GT (values[1], 0.2);
    EXPECT_LT (values[1], 0.22);
}

TEST_F (FineSliderFixture, WheelNotchesStepByTheGivenAmounts)
{
    knob.setRange (60.0, 200.0, 0.1);
    knob.setValue (120.0);
    knob.setWheelSteps (1.0, 0.1);

    juce::MouseWheelDetails notch {};
    notch.deltaY = 50.0f / 256.0f;
    const auto wheel = [&] (float direction, juce::ModifierKeys mods, int tick)
    {
        auto details = notch;
        details.deltaY *= direction;
        // Each notch at its own time: the slider drops a second event of the same moment.
        const auto at = juce::Time (juce::Time::getCurrentTime().toMilliseconds() + tick);
        knob.mouseWheelMove (mouseAt (knob, { 40.0f, 10.0f }, mods, { 40.0f, 10.0f }, at), details);
    };

    wheel (1.0f, {}, 1);
    EXPECT_NEAR (121.0, knob.getValue(), 1e-9);
    wheel (-1.0f, {}, 2);
    wheel (-1.0f, {}, 3);
    EXPECT_NEAR (119.0, knob.getValue(), 1e-9);
    wheel (1.0f, juce::ModifierKeys::shiftModifier, 4);
    EXPECT_NEAR (119.1, knob.getValue(), 1e-9);
    wheel (1.0f, juce::ModifierKeys::ctrlModifier, 5);
    EXPECT_NEAR (119.2, knob.getValue(), 1e-9);
}
