#pragma once

#include "engine/DrumInstrument.h"
#include "sequencer/PatternBank.h"
#include "sequencer/SequencerClock.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

// The eleven-row step grid of drum pattern 0, with a TRIG button per row. A click switches a step; a right- or
// shift-click accents it. Edits go straight into the bank; the buttons follow the bank only through refresh().
class DrumPanel : public juce::Component,
                  private juce::Timer
{
public:
    static constexpr int numRows = DrumPattern::numRows;
    static constexpr int numSteps = DrumPattern::numSteps;

    // One grid cell. It never toggles itself: the panel sets its state from the bank after each edit.
    class StepButton : public juce::TextButton
    {
    public:
        std::function<void (bool accentGesture)> onStep;

        // Right button or Shift make the accent gesture; Ctrl and Alt leave a plain click.
        void clicked (const juce::ModifierKeys& modifiers) override;
    };

    DrumPanel (SequencerClock& clock, PatternBank& bank, std::function<void (DrumInstrument)> onTrigger);
    ~DrumPanel() override;

    // Shows pattern 0 as the bank holds it now (after INIT, a preset load, a restored state or CLEAR).
    void refresh();

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

private:
    void timerCallback() override;
    void handleStepClick (int row, int step, bool accentGesture);
    void updateStepButton (int row, int step);
    DrumStep& cellAt (int row, int step) noexcept;
    int getCell() const noexcept;
    int getRowHeight() const noexcept;

    SequencerClock& clock;
    PatternBank& bank;
    std::function<void (DrumInstrument)> onTrigger;

    std::array<juce::Label, numRows> rowLabels;
    std::array<juce::TextButton, numRows> trigButtons;
    std::array<std::array<StepButton, numSteps>, numRows> stepButtons;
    int lastStep = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrumPanel)
};
