#pragma once

#include "sequencer/PatternBank.h"
#include "sequencer/SequencerClock.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// The sixteen steps of synth pattern 0: note name, octave buttons, pitch-class slider, gate, accent and slide.
// Edits go straight into the bank; the controls follow the bank only through refresh().
class SequencerPanel : public juce::Component,
                       private juce::Timer
{
public:
    static constexpr int numSteps = 16;

    SequencerPanel (SequencerClock& clock, PatternBank& bank);
    ~SequencerPanel() override;

    // Shows pattern 0 as the bank holds it now (after INIT, a preset load or a restored state).
    void refresh();

    // Rests every step and drops every accent and slide; the notes stay.
    void clearPattern();

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

private:
    void timerCallback() override;
    void shiftOctave (int step, int semitones);
    void updateStepLabel (int step);
    SynthStep& stepAt (int step) noexcept;
    int getCell() const noexcept;

    SequencerClock& clock;
    PatternBank& bank;

    juce::Label noteLabel, gateLabel, accentLabel, slideLabel;
    std::array<juce::Label, numSteps> stepLabels;
    std::array<juce::Slider, numSteps> noteSliders;
    std::array<juce::TextButton, numSteps> octaveUpButtons;
    std::array<juce::TextButton, numSteps> octaveDownButtons;
    std::array<juce::TextButton, numSteps> gateButtons;
    std::array<juce::TextButton, numSteps> accentButtons;
    std::array<juce::TextButton, numSteps> slideButtons;
    int lastStep = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SequencerPanel)
};
