#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The editor's one look: V4 drawing in the palette's colours, with knobs of our own.
class LookAndFeel_Ondrel : public juce::LookAndFeel_V4
{
public:
    LookAndFeel_Ondrel();

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

    // V4 sizes button text to the button's height, which leaves the captions' short buttons unreadable when the
    // window is scaled down; never below the window's smallest text.
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
};
