#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// Ties a knob, fader or switch of the window to its parameter and marks the component as that parameter's control,
// so a right-click on it can offer MIDI learn (see MidiLearnMenu). Controls marked so leave the right mouse button
// to that menu. A knob's or fader's box then shows and reads the parameter's own text, as a host does.
class ParameterControl
{
public:
    static std::unique_ptr<juce::SliderParameterAttachment> attach (juce::RangedAudioParameter& parameter,
                                                                    juce::Slider& slider);
    static std::unique_ptr<juce::ButtonParameterAttachment> attach (juce::RangedAudioParameter& parameter,
                                                                    juce::Button& button);

    // The id of the parameter the component, or the control it is part of (a knob's text box), is attached to;
    // empty for any other component.
    static juce::String parameterIdOf (const juce::Component* component);

    // True when the component is a marked control and the event is a right-click, which then belongs to the menu.
    static bool isMenuClick (const juce::Component& component, const juce::MouseEvent& e);

private:
    static void mark (juce::Component& component, const juce::RangedAudioParameter& parameter);
};
