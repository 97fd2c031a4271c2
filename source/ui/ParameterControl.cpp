#include "ui/ParameterControl.h"

namespace
{
const juce::Identifier parameterProperty { "ondrelParameter" };
} // namespace

void ParameterControl::mark (juce::Component& component, const juce::RangedAudioParameter& parameter)
{
    component.getProperties().set (parameterProperty, parameter.getParameterID());
}

std::unique_ptr<juce::SliderParameterAttachment> ParameterControl::attach (juce::RangedAudioParameter& parameter,
                                                                           juce::Slider& slider)
{
    mark (slider, parameter);
    auto attachment = std::make_unique<juce::SliderParameterAttachment> (parameter, slider);
    // The attachment gives the box the parameter's own texts, with its units; a value that did not move would
    // otherwise keep the text the box had before.
    slider.updateText();
    return attachment;
}

std::unique_ptr<juce::ButtonParameterAttachment> ParameterControl::attach (juce::RangedAudioParameter& parameter,
                                                                           juce::Button& button)
{
    mark (button, parameter);
    return std::make_unique<juce::ButtonParameterAttachment> (parameter, button);
}

juce::String ParameterControl::parameterIdOf (const juce::Component* component)
{
    // A knob's text box is a child of the knob; two levels up is as deep as any control goes.
    for (int depth = 0; component != nullptr && depth < 3; ++depth, component = component->getParentComponent())
        if (const auto* id = component->getProperties().getVarPointer (parameterProperty))
            return id->toString();
    return {};
}

bool ParameterControl::isMenuClick (const juce::Component& component, const juce::MouseEvent& e)
{
    return e.mods.isPopupMenu() && component.getProperties().contains (parameterProperty);
}
