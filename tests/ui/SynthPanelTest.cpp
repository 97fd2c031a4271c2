/*
 * Checks the synth panel built over a real processor's parameters: fourteen knobs, each with a
 * label, drawn as rotary sliders with value boxes and laid out in equal columns under five named
 * group boxes. The fixture builds the processor, then the panel from its parameter references,
 * then gathers the panel's sliders and labels in child order. Every test pairs knobCases[i] with
 * the i-th slider and label, so the table's order must match the panel's. Changes go both ways:
 * setting a parameter moves its knob and box, and a synchronous slider change writes the
 * parameter. The layout tests read bounds, and pixels of a snapshot, at 1388 by 110.
 */
#include "support/ComponentTesting.h"
#include "support/JuceStringPrinting.h"
#include "support/ProcessorFixture.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"
#include "ui/SynthPanel.h"

#include <gtest/gtest.h>

namespace
{
// One expected knob: its label text, a ParameterPick that is called with the processor's parameter
// references to get the parameter, and the fill colour of its rotary arc.
struct KnobCase
{
    const char* text;
    ParameterPick parameter;
    juce::Colour colour;
};

// In panel child order: the first eleven, oscillator to envelope, take the synth accent and the
// last three take the drum accent, the same colours the ACID and FX box names use below.
const KnobCase knobCases[] = {
    { "WAVE", PARAMETER (oscWaveform), Palette::synthAccent },
    { "TUNE", PARAMETER (oscTune), Palette::synthAccent },
    { "PULSE W.", PARAMETER (oscPulseWidth), Palette::synthAccent },
    { "CUTOFF", PARAMETER (filterCutoff), Palette::synthAccent },
    { "RESO", PARAMETER (filterResonance), Palette::synthAccent },
    { "ENV MOD", PARAMETER (filterEnvMod), Palette::synthAccent },
    { "DRIVE", PARAMETER (filterDrive), Palette::synthAccent },
    { "ATTACK", PARAMETER (envAttack), Palette::synthAccent },
    { "DECAY", PARAMETER (envDecay), Palette::synthAccent },
    { "SUSTAIN", PARAMETER (envSustain), Palette::synthAccent },
    { "RELEASE", PARAMETER (envRelease), Palette::synthAccent },
    { "ACCENT", PARAMETER (accentLevel), Palette::drumAccent },
    { "SLIDE T.", PARAMETER (slideTime), Palette::drumAccent },
    { "DIST", PARAMETER (synthDist), Palette::drumAccent },
};

struct SynthPanelFixture : ::testing::Test
{
    SynthPanelFixture() { panel.setBounds (0, 0, 1388, 110); } // the size the editor gives it

    // Members are built in declaration order, so the processor exists before the panel reads its
    // parameterRefs, and the panel exists before its children are collected; the constructor body
    // sets the bounds only after all of them.
    OndrelProcessor processor;
    SynthPanel panel { processor.parameterRefs };
    // Collected once and indexed in child order by every test, so index 0 is WAVE, 3 CUTOFF and 7
    // ATTACK.
    std::vector<juce::Slider*> sliders = childrenOfType<juce::Slider> (panel);
    std::vector<juce::Label*> labels = childrenOfType<juce::Label> (panel);
};
} // namespace

TEST_F (SynthPanelFixture, EachKnobIsNamedColouredAndAttachedToItsParameterBothWays)
{
    // ASSERT ends the test here, before the loop could index past either vector.
    ASSERT_EQ (sliders.size(), std::size (knobCases));
    ASSERT_EQ (labels.size(), std::size (knobCases));

    for (size_t i = 0; i < std::size (knobCases); ++i)
    {
        const auto& knob = knobCases[i];
        SCOPED_TRACE (knob.text);
        auto& slider = *sliders[i];
        auto& parameter = knob.parameter (processor.parameterRefs);

        EXPECT_EQ (labels[i]->getText(), knob.text);
        EXPECT_FLOAT_EQ (labels[i]->getFont().getHeight(), smallestTextHeight);
        EXPECT_EQ (slider.findColour (juce::Slider::rotarySliderFillColourId), knob.colour);
        EXPECT_EQ (slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::TextBoxBelow);
        EXPECT_EQ (slider.getTextBoxWidth(), 70);
        EXPECT_EQ (slider.getTextBoxHeight(), 15);
        EXPECT_TRUE (slider.isTextBoxEditable());

        // The range is the parameter's own; a change from elsewhere (state restore, INIT) moves the knob.
        EXPECT_DOUBLE_EQ (slider.getMinimum(), parameter.getNormalisableRange().start);
        EXPECT_DOUBLE_EQ (slider.getMaximum(), parameter.getNormalisableRange().end);
        // 0.8 is normalised while the knob shows plain values, so the expected value goes back
        // through the parameter's range, and the tolerance is a ten-thousandth of the knob's span,
        // e.g. 0.002 for a range of 0 to 20.
        parameter.setValueNotifyingHost (0.8f);
        EXPECT_NEAR (slider.getValue(), parameter.convertFrom0to1 (0.8f), 1e-4 * (slider.getMaximum() - slider.getMinimum()));

        // Turning the knob reaches the parameter at once.
        slider.setValue (slider.getMinimum(), juce::sendNotificationSync);
        // A synchronous change reaches the parameter before setValue returns, and the range's
        // minimum is normalised 0.
        EXPECT_FLOAT_EQ (parameter.getValue(), 0.0f);
    }
}

TEST_F (SynthPanelFixture, WaveValueBoxShowsTheWaveformName)
{
    auto& wave = *sliders[0];
    processor.parameterRefs.oscWaveform.setValueNotifyingHost (1.0f); // last choice

    // Normalised 1.0 is the last choice, index 3, which the box names Square; "Pulse" reads back
    // as index 2, the same order as the Wave enum of the presets tool.
    EXPECT_DOUBLE_EQ (wave.getValue(), 3.0);
    EXPECT_EQ (wave.getTextFromValue (wave.getValue()), "Square");
    EXPECT_DOUBLE_EQ (wave.getValueFromText ("Pulse"), 2.0);
}

TEST_F (SynthPanelFixture, KnobColumnsShareThePanelWidthEvenly)
{
    // 1388 / 14 = 99 pixels per column, from x = 0, whatever group the knob is in.
    for (int i = 0; i < (int) sliders.size(); ++i)
    {
        SCOPED_TRACE (knobCases[i].text);
        // The label fills the whole column at rows 16 to 27; the knob is inset 4 pixels each side
        // (99 - 8 = 91) and starts right below it at 28, ending at 108 inside the 110 rows. Column
        // 13 ends at 1386.
        EXPECT_EQ (labels[(size_t) i]->getBounds(), juce::Rectangle<int> (99 * i, 16, 99, 12));
        EXPECT_EQ (sliders[(size_t) i]->getBounds(), juce::Rectangle<int> (99 * i + 4, 28, 91, 80));
    }
}

TEST_F (SynthPanelFixture, GroupBoxesSpanTheirKnobColumnsLessTwoPixelsEachSide)
{
    struct Box
    {
        const char* name;
        int x, width;
        juce::Colour nameColour;
    };
    // Each box spans its columns less 2 pixels each side: FILTER covers columns 3 to 6, x = 297 to
    // 693, so it starts at 299 and is 396 - 4 = 392 wide; FX, column 13 alone, gives 1289 and 95.
    const Box boxes[] = { { "OSCILLATOR", 2, 293, Palette::synthAccent },
                          { "FILTER", 299, 392, Palette::synthAccent },
                          { "ENVELOPE", 695, 392, Palette::synthAccent },
                          { "ACID", 1091, 194, Palette::drumAccent },
                          { "FX", 1289, 95, Palette::drumAccent } };

    const auto image = snapshot (panel);
    // Exact match with the box face colour, so a gap between boxes or a border pixel fails it.
    const auto isPanel = [&] (int x, int y) { return image.getPixelAt (x, y) == Palette::panel; };
    // Every channel within 40, so the anti-aliased edges of the name's glyphs still count as the
    // name colour.
    const auto near = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) < 40 && std::abs (a.getGreen() - b.getGreen()) < 40
               && std::abs (a.getBlue() - b.getBlue()) < 40;
    };

    for (const auto& box : boxes)
    {
        SCOPED_TRACE (box.name);
        // Row 60 runs between the knobs and clear of the rounded corners.
        EXPECT_TRUE (isPanel (box.x, 60));
        // The pixel just past each edge must not be box face, which pins the edge to the exact
        // column rather than anywhere inside.
        EXPECT_FALSE (isPanel (box.x - 1, 60));
        EXPECT_TRUE (isPanel (box.x + box.width - 1, 60));
        EXPECT_FALSE (isPanel (box.x + box.width, 60));
        EXPECT_TRUE (isPanel (box.x + box.width / 2, 109)) << "the box runs the full height of 110";

        // The name is written in the group's colour from 6 pixels inside the box, in the top 14 rows.
        int namePixels = 0;
        // At least one pixel near the name colour in rows 2 to 13, between 6 pixels in from either
        // side.
        for (int y = 2; y < 14; ++y)
            for (int x = box.x + 6; x < box.x + box.width - 6; ++x)
                namePixels += near (image.getPixelAt (x, y), box.nameColour) ? 1 : 0;
        EXPECT_GT (namePixels, 0);
        // None in the box's first five columns over the top 16 rows, so the name starts no further
        // left than 6 pixels in.
        for (int y = 0; y < 16; ++y)
            for (int x = box.x; x < box.x + 5; ++x)
                EXPECT_FALSE (near (image.getPixelAt (x, y), box.nameColour)) << x << ", " << y;
    }
}

// The boxes show what a host shows for the same parameter, from the moment the panel opens, and read typed text the
// same way: the knob that once went to 20 Hz on "1k" sets 1 kHz, and nonsense leaves it alone.
TEST_F (SynthPanelFixture, ValueBoxesShowAndReadTheParametersOwnText)
{
    ASSERT_EQ (sliders.size(), std::size (knobCases));
    // The slider's own value box is its first Label child; a slider without one yields a
    // placeholder that no expected text equals.
    auto boxText = [] (juce::Slider& slider)
    {
        const auto boxes = childrenOfType<juce::Label> (slider);
        return boxes.empty() ? juce::String ("(no box)") : boxes.front()->getText();
    };

    auto& cutoff = *sliders[3];
    // Initial values of a fresh processor, shown before any change has been made.
    EXPECT_EQ (juce::String ("500 Hz"), boxText (cutoff)) << "as the panel opens";
    EXPECT_EQ (juce::String ("3 ms"), boxText (*sliders[7])) << "as the panel opens";

    for (size_t i = 0; i < std::size (knobCases); ++i)
    {
        auto& parameter = knobCases[i].parameter (processor.parameterRefs);
        // Normalised 0.3 on every parameter: each box must follow the change and agree with the
        // host text of the same value.
        parameter.setValueNotifyingHost (0.3f);
        EXPECT_EQ (parameter.getCurrentValueAsText(), boxText (*sliders[i])) << knobCases[i].text;
    }

    const auto& parameter = processor.parameterRefs.filterCutoff;
    // getValueFromText gives a plain value; the synchronous change writes filterCutoff, read back
    // here in Hz.
    cutoff.setValue (cutoff.getValueFromText ("1k"), juce::sendNotificationSync);
    EXPECT_NEAR (1000.0f, parameter.get(), 0.1f);
    EXPECT_EQ (juce::String ("1.00 kHz"), boxText (cutoff));

    // Text with no number must leave the parameter where it was, still 1000 Hz.
    cutoff.setValue (cutoff.getValueFromText ("bright please"), juce::sendNotificationSync);
    EXPECT_NEAR (1000.0f, parameter.get(), 0.1f);

    EXPECT_TRUE (cutoff.getTooltip().contains ("e.g. 1.2 kHz")) << cutoff.getTooltip();
    // WAVE is a choice, so its tooltip gives no typing example.
    EXPECT_FALSE (sliders[0]->getTooltip().contains ("e.g.")) << "WAVE takes no typed value";
}
