/*
 * Draws rotary knobs with the custom look-and-feel straight into images and probes single pixels
 * to check the value arc, groove, pointer and body. KnobDrawing sets up a slider, paints it once
 * in its constructor over a black backdrop, and converts a fraction of the sweep and a radius into
 * a pixel. A last test checks the look-and-feel's colour table entry by entry.
 */
#include "support/ComponentTesting.h"
#include "ui/LookAndFeel_Ondrel.h"
#include "ui/Palette.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// The sweep runs from 1.2 pi to 2.8 pi, so the top of the knob (2 pi) falls at t = 0.8 pi / 1.6 pi
// = 0.5, where bipolar arcs begin.
constexpr float startAngle = juce::MathConstants<float>::pi * 1.2f;
constexpr float endAngle = juce::MathConstants<float>::pi * 2.8f;
const juce::Colour backdrop = juce::Colours::black;

// A knob drawn straight into an image over a black backdrop; a 100-pixel knob has radius 46 and its groove runs at 44.
struct KnobDrawing
{
    // The value is normalised over the range, so 0.5 in -1 to 1 gives position 0.75.
    KnobDrawing (double minimum, double maximum, double value, int size = 100,
                 std::optional<juce::Colour> ownFill = std::nullopt)
        : image (juce::Image::ARGB, size, size, true), centre ((float) size * 0.5f)
    {
        // With the slider attached to the look-and-feel, colour lookups resolve through the
        // palette unless ownFill overrides the fill colour on the slider itself.
        slider.setLookAndFeel (&lookAndFeel);
        slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        slider.setRange (minimum, maximum);
        if (ownFill)
            slider.setColour (juce::Slider::rotarySliderFillColourId, *ownFill);

        juce::Graphics g (image);
        g.fillAll (backdrop);
        const auto position = (float) ((value - minimum) / (maximum - minimum));
        lookAndFeel.drawRotarySlider (g, 0, 0, size, size, position, startAngle, endAngle, slider);
    }

    // The destructor body runs before the members are destroyed, so the slider lets go of the
    // look-and-feel while both still exist.
    ~KnobDrawing() { slider.setLookAndFeel (nullptr); }

    // Colour at a radius along the sweep, t = 0 at its start and 1 at its end.
    juce::Colour at (float t, float radius = 44.0f) const
    {
        // Angles are measured clockwise from the top: x grows with the sine, and y falls with the
        // cosine because screen y grows downward.
        const float angle = startAngle + t * (endAngle - startAngle);
        return image.getPixelAt ((int) std::floor (centre + radius * std::sin (angle)),
                                 (int) std::floor (centre - radius * std::cos (angle)));
    }

    LookAndFeel_Ondrel lookAndFeel;
    juce::Slider slider;
    juce::Image image;
    float centre;
};

// The disc's body is the highlight colour at 60 % alpha over black, as seen through the drawing's
// backdrop.
const juce::Colour body = backdrop.overlaidWith (Palette::highlight.withAlpha (0.6f));
} // namespace

TEST (LookAndFeel, ValueArcGrowsFromSweepStartOrFromTopForBipolarRanges)
{
    struct Case
    {
        const char* name;
        double minimum, maximum, value;
        std::vector<bool> litAt; // at t = 0.1, 0.4, 0.6, 0.9 along the sweep
    };

    const Case cases[] {
        { "unipolar at minimum: no arc", 0.0, 1.0, 0.0, { false, false, false, false } },
        { "unipolar at maximum: whole groove", 0.0, 1.0, 1.0, { true, true, true, true } },
        { "unipolar halfway: left half", 0.0, 1.0, 0.5, { true, true, false, false } },
        { "bipolar at centre: no arc", -1.0, 1.0, 0.0, { false, false, false, false } },
        { "bipolar at minimum: top to start", -1.0, 1.0, -1.0, { true, true, false, false } },
        { "bipolar at maximum: top to end", -1.0, 1.0, 1.0, { false, false, true, true } },
        { "bipolar at +0.5 (t 0.75): top to three quarters", -1.0, 1.0, 0.5, { false, false, true, false } },
    };

    // Two probes lie on each side of the top at t = 0.5, so bipolar arcs light one pair or the
    // other.
    const float probes[] { 0.1f, 0.4f, 0.6f, 0.9f };

    for (const auto& c : cases)
    {
        KnobDrawing knob (c.minimum, c.maximum, c.value);
        for (size_t i = 0; i < 4; ++i)
        {
            // An unlit probe must show the bare groove, drawn in the palette background.
            const auto expected = c.litAt[i] ? Palette::synthAccent : Palette::background;
            EXPECT_TRUE (coloursClose (expected, knob.at (probes[i]))) << c.name << ", probe at t = " << probes[i];
        }
    }
}

TEST (LookAndFeel, KnobShowsBodyAndPointerAtItsValue)
{
    KnobDrawing knob (0.0, 1.0, 0.25);

    // The pointer runs from radius 42 to 14.4 (4 inside the rim, 0.6 x 46 long).
    EXPECT_TRUE (coloursClose (Palette::text, knob.at (0.25f, 30.0f))) << "pointer";
    EXPECT_TRUE (coloursClose (body, knob.at (0.75f, 30.0f))) << "body away from the pointer";
    EXPECT_TRUE (coloursClose (backdrop, knob.image.getPixelAt (1, 1))) << "outside the disc";
}

TEST (LookAndFeel, KnobOwnFillColourChangesOnlyTheValueArc)
{
    KnobDrawing knob (0.0, 1.0, 0.5, 100, juce::Colours::white);

    EXPECT_TRUE (coloursClose (juce::Colours::white, knob.at (0.25f))) << "value arc";
    EXPECT_TRUE (coloursClose (Palette::background, knob.at (0.75f))) << "groove";
    EXPECT_TRUE (coloursClose (Palette::text, knob.at (0.5f, 30.0f))) << "pointer";
    EXPECT_TRUE (coloursClose (body, knob.at (0.0f, 30.0f))) << "body";
}

TEST (LookAndFeel, KnobsUnderTwelvePixelsAreNotDrawn)
{
    // radius = 11 / 2 - 4 = 1.5 < 2: nothing; at 12 the radius is exactly 2.
    const auto drawsAnything = [] (int size)
    {
        KnobDrawing knob (0.0, 1.0, 1.0, size);
        // Any pixel that differs from the backdrop counts, so even a faint edge of a tiny knob
        // would fail the 11-pixel case.
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                if (knob.image.getPixelAt (x, y) != backdrop)
                    return true;
        return false;
    };

    EXPECT_FALSE (drawsAnything (11));
    EXPECT_TRUE (drawsAnything (12));
}

TEST (LookAndFeel, ColourTableMapsControlsToThePalette)
{
    LookAndFeel_Ondrel lookAndFeel;

    const std::pair<int, juce::Colour> table[] {
        { juce::ResizableWindow::backgroundColourId, Palette::background },
        { juce::Slider::rotarySliderFillColourId, Palette::synthAccent },
        { juce::Slider::trackColourId, Palette::highlight },
        { juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack },
        { juce::TextButton::buttonColourId, Palette::panel },
        { juce::TextButton::buttonOnColourId, Palette::synthAccent },
        { juce::TextButton::textColourOnId, Palette::background },
        { juce::Label::textColourId, Palette::text },
        { juce::PopupMenu::highlightedBackgroundColourId, Palette::highlight },
        { juce::AlertWindow::backgroundColourId, Palette::panel },
    };

    for (const auto& [id, colour] : table)
        EXPECT_EQ (colour, lookAndFeel.findColour (id)) << "colour id 0x" << std::hex << id;
}
