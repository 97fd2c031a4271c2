#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A switch tied to a parameter (mute, solo): a right-click opens the parameter's menu (see ParameterControl) and
// leaves the switch as it is.
class ParameterButton : public juce::TextButton
{
public:
    using juce::TextButton::TextButton;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
};
