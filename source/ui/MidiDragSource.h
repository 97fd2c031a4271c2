#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A handle to drag the sequence out of the window as a Standard MIDI File, onto a DAW's timeline or into a folder.
// When a drag starts it asks for the file (written at that moment) and hands it to the desktop's drag and drop.
class MidiDragSource : public juce::Component, public juce::SettableTooltipClient
{
public:
    MidiDragSource();

    // Writes the file to drag and returns it; an empty File (with a message shown) when it could not.
    std::function<juce::File()> writeFile;

    void paint (juce::Graphics& g) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;

private:
    bool dragging = false;
    bool hovering = false;
};
