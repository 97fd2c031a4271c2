/*
 * Listens to every mouse press inside controls. A popup-menu click on a component that
 * ParameterControl ties to a parameter opens the menu built by menuFor. Its items start or cancel
 * learning, forget the mapped controller, or ask for the list. startLearning remembers the control
 * and shows a Frame around it, as a child of controls. MidiLearn's onChange is turned into an
 * async update that places the frame again and calls onChange on the message thread.
 */
#include "ui/MidiLearnMenu.h"

#include "ui/Palette.h"
#include "ui/ParameterControl.h"

MidiLearnMenu::MidiLearnMenu (juce::Component& controlsToWatch, juce::AudioProcessor& p, MidiLearn& midiLearn)
    : controls (controlsToWatch), processor (p), learn (midiLearn)
{
    // Passing true means presses on every descendant of controls reach mouseDown too.
    controls.addMouseListener (this, true);

    // The frame ignores clicks, so the control under it stays usable.
    frame.setInterceptsMouseClicks (false, false);
    frame.setVisible (false);
    controls.addChildComponent (frame);

    // The mappings may change on whichever thread a host restores its state on.
    learn.onChange = [this] { triggerAsyncUpdate(); };
}

MidiLearnMenu::~MidiLearnMenu()
{
    // Nobody could see what a control learns once the window is gone.
    learn.onChange = nullptr;
    // onChange is cleared first, so stopLearning cannot queue an update. cancelPendingUpdate then
    // drops any update that was already queued.
    learn.stopLearning();
    controls.removeMouseListener (this);
    cancelPendingUpdate();
}

juce::RangedAudioParameter* MidiLearnMenu::findParameter (const juce::String& parameterId) const
{
    // A linear search by ID that skips parameters which are not ranged. It returns null when
    // nothing matches, and menuFor then returns an empty menu.
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (ranged->getParameterID() == parameterId)
                return ranged;
    return nullptr;
}

juce::PopupMenu MidiLearnMenu::menuFor (const juce::String& parameterId, juce::Component* control)
{
    juce::PopupMenu menu;
    auto* parameter = findParameter (parameterId);
    if (parameter == nullptr)
        return menu;

    menu.addSectionHeader (parameter->getName (64));

    // This compares pointers, so the menu offers "Cancel" only while this exact parameter is the
    // one learning.
    const auto learning = learn.getLearningParameter() == parameter;
    const auto controller = learn.controllerFor (*parameter);

    if (learning)
        menu.addItem ("Cancel MIDI learn", [this] { learn.stopLearning(); });
    else
        menu.addItem ("MIDI learn", [this, parameter, parameterId, target = juce::Component::SafePointer (control)]
                      {
                          if (target != nullptr)
                              startLearning (*target, parameterId);
                          else
                              learn.startLearning (*parameter);
                      });

    // A controller below 0 means none is mapped: the item is shown disabled, with "-" as its
    // number.
    menu.addItem ("Forget CC " + (controller >= 0 ? juce::String (controller) : juce::String ("-")), controller >= 0,
                  false, [this, controller] { learn.forget (controller); });
    menu.addSeparator();
    menu.addItem ("MIDI learn list...", [this]
                  {
                      if (onShowList)
                          onShowList();
                  });
    return menu;
}

void MidiLearnMenu::startLearning (juce::Component& control, const juce::String& parameterId)
{
    if (auto* parameter = findParameter (parameterId))
    {
        learningControl = &control;
        learn.startLearning (*parameter);
        placeFrame();
    }
}

void MidiLearnMenu::mouseDown (const juce::MouseEvent& e)
{
    if (! e.mods.isPopupMenu() || e.eventComponent == nullptr)
        return;

    // The control itself, or the text box of a knob.
    auto* control = e.eventComponent;
    const auto id = ParameterControl::parameterIdOf (control);
    if (id.isEmpty())
        return;

    // Walks up from the clicked component, such as a knob's text box, to the first component
    // ParameterControl takes as the menu's target. If there is none, no menu is shown.
    while (control != nullptr && ! ParameterControl::isMenuClick (*control, e))
        control = control->getParentComponent();
    if (control == nullptr)
        return;

    menuFor (id, control).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (control));
}

void MidiLearnMenu::handleAsyncUpdate()
{
    placeFrame();
    if (onChange)
        onChange();
}

void MidiLearnMenu::placeFrame()
{
    auto* control = learningControl.getComponent();
    const auto* learning = learn.getLearningParameter();
    // The frame shows only while the remembered control still exists and its parameter is the one
    // learning. It hides once learning stops or moves to another parameter.
    const auto show = control != nullptr && learning != nullptr
                   && ParameterControl::parameterIdOf (control) == learning->getParameterID();

    if (show)
    {
        // getLocalArea converts the control's bounds into the coordinates of controls. Expanding
        // by 3 px puts the 2 px outline just outside the control.
        frame.setBounds (controls.getLocalArea (control, control->getLocalBounds()).expanded (3));
        frame.toFront (false);
    }
    frame.setVisible (show);
}

void MidiLearnMenu::Frame::paint (juce::Graphics& g)
{
    g.setColour (Palette::playhead);
    g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (1.0f), 4.0f, 2.0f);
}
