#pragma once

#include "session/EditHistory.h"
#include "ui/FineSlider.h"
#include "sequencer/PatternBank.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

// The pop-up behind the drum caption's STEPS: the sixteen steps of one row of a drum pattern, each with its level,
// its tuning in semitones and its decay as bars with their values. A drag (or a double-click back to the default, a
// run of wheel notches on one bar) is one undo step. Steps that are off show dimmed and can still be set.
class DrumStepEditor : public juce::Component
{
public:
    static constexpr int numSteps = DrumPattern::numSteps;
    static constexpr int columnWidth = 44;
    static constexpr int width = 64 + numSteps * columnWidth + 8;
    static constexpr int height = 236;

    enum Field { level, tuning, decay };
    static constexpr int numFields = 3;

    DrumStepEditor (PatternBank& bank, int patternNumber, int row, const juce::String& rowName, EditHistory* history);

    // Shows the steps as the bank holds them now (after an undo, an edit of the grid).
    void refresh();

    int getRow() const noexcept { return row; }
    int getPatternNumber() const noexcept { return patternNumber; }

    // A value set here, as the wheel or a double-click sets it (tests drive the bars through it): one undo step, and
    // several in a row on one bar are one.
    void setValue (Field field, int step, double value);
    double getValue (Field field, int step) const;

    // After every change a step took here, so the grid can show the new level.
    std::function<void()> onChange;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void write (Field field, int step, double value);
    DrumStep& cellAt (int step) noexcept { return bank.drumPatterns[(size_t) patternNumber].steps[(size_t) row][(size_t) step]; }

    PatternBank& bank;
    const int patternNumber, row;
    EditHistory* history;

    juce::Label title;
    std::array<juce::Label, numFields> fieldLabels;
    std::array<juce::Label, numSteps> stepNumbers;
    std::array<std::array<FineSlider, numSteps>, numFields> bars;
    std::array<std::array<bool, numSteps>, numFields> dragging {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrumStepEditor)
};
