/*
 * Pairs a caption label with an inc/dec slider holding whole numbers in the given range. onChange
 * is raised from the slider's own change callback, while setValue sets the slider without
 * notification, so values pushed in from outside never come back through onChange.
 */
#include "ui/PatternValueBox.h"

#include "ui/Fonts.h"
#include "ui/Palette.h"

PatternValueBox::PatternValueBox (const juce::String& caption, int minimum, int maximum, const juce::String& tooltip,
                                  bool showSign)
{
    label.setText (caption, juce::dontSendNotification);
    label.setFont (makeFont (smallestTextHeight));
    label.setJustificationType (juce::Justification::centredRight);
    label.setColour (juce::Label::textColourId, Palette::text.withAlpha (0.7f));
    // "TRANSPOSE" at the smallest text height fits only a little narrower and without the label's usual border.
    label.setBorderSize ({ 1, 0, 1, 2 });
    label.setMinimumHorizontalScale (0.85f);
    addAndMakeVisible (label);

    slider.setSliderStyle (juce::Slider::IncDecButtons);
    slider.setIncDecButtonsMode (juce::Slider::incDecButtonsDraggable_Vertical);
    slider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 30, 16);
    slider.setRange (minimum, maximum, 1.0);
    slider.setTooltip (tooltip);
    if (showSign)
        slider.textFromValueFunction = [] (double v) { return v > 0 ? "+" + juce::String ((int) v) : juce::String ((int) v); };
    // Applies the new text function to the value already shown.
    slider.updateText();
    slider.onValueChange = [this]
    {
        if (onChange)
            onChange (getValue());
    };
    addAndMakeVisible (slider);
}

void PatternValueBox::setValue (int value)
{
    slider.setValue (value, juce::dontSendNotification);
}

void PatternValueBox::resized()
{
    auto area = getLocalBounds();
    // The slider keeps the right 72 px, less a 4 px gap, and the label takes the rest.
    label.setBounds (area.removeFromLeft (area.getWidth() - 72));
    slider.setBounds (area.withTrimmedLeft (4));
}
