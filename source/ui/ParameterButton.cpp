/*
 * Passes press, drag and release to the ordinary button only when the event is not a right-click
 * on a marked control, so such a click never toggles the switch.
 */
#include "ui/ParameterButton.h"

#include "ui/ParameterControl.h"

void ParameterButton::mouseDown (const juce::MouseEvent& e)
{
    if (! ParameterControl::isMenuClick (*this, e))
        juce::TextButton::mouseDown (e);
}

void ParameterButton::mouseDrag (const juce::MouseEvent& e)
{
    if (! ParameterControl::isMenuClick (*this, e))
        juce::TextButton::mouseDrag (e);
}

void ParameterButton::mouseUp (const juce::MouseEvent& e)
{
    if (! ParameterControl::isMenuClick (*this, e))
        juce::TextButton::mouseUp (e);
}
