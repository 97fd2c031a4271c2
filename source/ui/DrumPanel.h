#pragma once

#include "session/EditHistory.h"
#include "ui/StepButton.h"
#include "engine/DrumInstrument.h"
#include "sequencer/PatternBank.h"
#include "sequencer/SequencerClock.h"
#include "sequencer/SongPlayer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

// The eleven-row step grid of the selected drum pattern, with a TRIG button per row. A click switches a step; a
// right- or shift-click accents it; dragging on paints the first cell's new state into every cell the mouse crosses.
// Edits go straight into the bank, one undo step per stroke when there is a history; the buttons follow the bank
// only through refresh(). Steps past the pattern's length fade back, and the playhead stands on the step that plays.
// The wheel over a cell sets its level (shown by its brightness), with Ctrl its ratchet (shown as its text). A click
// on a row's name selects the row; a right- or shift-click switches a row that has another voice to it and back.
class DrumPanel : public juce::Component,
                  private juce::Timer
{
public:
    static constexpr int numRows = DrumPattern::numRows;
    static constexpr int numSteps = DrumPattern::numSteps;

    // One grid cell (shared with the synth sequencer's gate, accent and slide rows).
    using StepButton = ::StepButton;

    DrumPanel (SequencerClock& clock, PatternBank& bank, std::function<void (DrumInstrument)> onTrigger);
    ~DrumPanel() override;

    // Shows the pattern as the bank holds it now (after INIT, a preset load, a restored state, CLEAR, a length
    // change).
    void refresh();

    // Switches the grid to another drum pattern (0..63) and shows it.
    void showPattern (int number);
    int getPatternNumber() const noexcept { return patternNumber; }

    // The selected row (0..10), whose voice the window shows the controls of; told through onRowSelected, also when
    // the row's voice changes.
    int getSelectedRow() const noexcept { return selectedRow; }
    void selectRow (int row);
    std::function<void (int row)> onRowSelected;

    // The voice a row plays in the shown pattern.
    DrumInstrument voiceOfRowShown (int row) const noexcept;

    // Wheel edits of a cell (tests drive them here): notches up are positive.
    void changeLevel (int row, int step, int notches);
    void changeRatchet (int row, int step, int notches);

    // The name a row shows for the voice it plays.
    static juce::String rowName (DrumInstrument voice);

    // With a player the playhead is drawn faint while the shown pattern is not the one playing.
    void setSongPlayer (const SongPlayer* player) noexcept { songPlayer = player; }
    // Where strokes go as undo steps; without one they are simply made.
    void setHistory (EditHistory* historyToUse) noexcept { history = historyToUse; }

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;

private:
    void timerCallback() override;
    // The press that starts a stroke: the edit rule on its cell, whose new state the rest of the stroke paints.
    void handleStepClick (int row, int step, bool accentGesture);
    void continueStroke (const juce::MouseEvent& e);
    void endStroke();
    void updateStepButton (int row, int step);
    DrumStep& cellAt (int row, int step) noexcept;
    DrumPattern& pattern() noexcept { return bank.drumPatterns[(size_t) patternNumber]; }
    const DrumPattern& pattern() const noexcept { return bank.drumPatterns[(size_t) patternNumber]; }
    void updateRowLabel (int row);
    void switchRowVoice (int row);
    bool isShownPatternPlaying() const noexcept;
    int getCell() const noexcept;
    int getRowHeight() const noexcept;

    SequencerClock& clock;
    PatternBank& bank;
    std::function<void (DrumInstrument)> onTrigger;

    std::array<juce::Label, numRows> rowLabels;
    std::array<juce::TextButton, numRows> trigButtons;
    std::array<std::array<StepButton, numSteps>, numRows> stepButtons;
    int lastStep = -1;
    bool lastPlayingHere = true;
    int patternNumber = 0;
    int selectedRow = 0;
    const SongPlayer* songPlayer = nullptr;

    EditHistory* history = nullptr;

    struct Stroke
    {
        bool open = false;
        bool active = false; // what the first cell became; a stroke that switches off leaves levels alone
        float level = 0.75f;
        std::array<std::array<bool, numSteps>, numRows> touched {};
    };
    Stroke stroke;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrumPanel)
};
