#pragma once

#include "engine/MidiLearn.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The right-click menu of every control tied to a parameter (see ParameterControl): "MIDI learn", then the next
// controller that moves is that control's; "Forget CC n" takes a controller off it; "MIDI learn list..." shows all
// mappings. While a control learns, a frame is drawn around it. Listens to every control on `controls`.
class MidiLearnMenu : private juce::MouseListener, private juce::AsyncUpdater
{
public:
    MidiLearnMenu (juce::Component& controls, juce::AudioProcessor& processor, MidiLearn& learn);
    ~MidiLearnMenu() override;

    // The list of mappings is asked for; and the mappings or the learning changed (message thread).
    std::function<void()> onShowList;
    std::function<void()> onChange;

    // The menu a right-click on a parameter's control shows; "MIDI learn" frames the control (if given).
    juce::PopupMenu menuFor (const juce::String& parameterId, juce::Component* control = nullptr);

    // Learning for the parameter of a control, shown by a frame around that control.
    void startLearning (juce::Component& control, const juce::String& parameterId);

    juce::RangedAudioParameter* findParameter (const juce::String& parameterId) const;

    // The frame, for tests: visible while the control learns.
    const juce::Component& getLearnFrame() const noexcept { return frame; }

    // Shows a change to the mappings now rather than at the next turn of the message loop.
    using juce::AsyncUpdater::handleUpdateNowIfNeeded;

private:
    void mouseDown (const juce::MouseEvent& e) override;
    void handleAsyncUpdate() override;
    void placeFrame();

    struct Frame final : juce::Component
    {
        void paint (juce::Graphics& g) override;
    };

    juce::Component& controls;
    juce::AudioProcessor& processor;
    MidiLearn& learn;
    Frame frame;
    juce::Component::SafePointer<juce::Component> learningControl;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiLearnMenu)
};
