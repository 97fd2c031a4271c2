#pragma once

#include "ui/Fonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A caption as the window's panels draw them: text, size, weight and colour, left-aligned.
inline void styleLabel (juce::Label& label, const juce::String& text, float height, bool bold, juce::Colour colour)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (makeFont (height, bold));
    label.setColour (juce::Label::textColourId, colour);
    label.setJustificationType (juce::Justification::centredLeft);
}
