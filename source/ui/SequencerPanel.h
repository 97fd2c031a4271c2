#pragma once

#include "session/EditHistory.h"
#include "ui/FineSlider.h"
#include "ui/StepButton.h"
#include "sequencer/PatternBank.h"
#include "sequencer/SequencerClock.h"
#include "sequencer/SongPlayer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

// The sixteen steps of the selected synth pattern: note name (as it sounds, transposed; double-click to type one),
// octave buttons, a pitch slider over every note, gate, accent and slide. Edits go straight into the bank, one undo step per gesture when there is a history; the controls follow the
// bank only through refresh(). A right- or shift-click on a step's gate, accent or slide accents it, as on the drum
// grid, and dragging on along the row paints the first step's new state into every step crossed. Steps past the
// pattern's length fade back, and the playhead stands on the step that plays.
class SequencerPanel : public juce::Component,
                       private juce::Timer
{
public:
    static constexpr int numSteps = 16;

    SequencerPanel (SequencerClock& clock, PatternBank& bank);
    ~SequencerPanel() override;

    // Shows the pattern as the bank holds it now (after INIT, a preset load or a restored state, a length change).
    void refresh();

    // Switches the panel to another synth pattern (0..63) and shows it.
    void showPattern (int number);
    int getPatternNumber() const noexcept { return patternNumber; }

    // With a player the playhead is drawn faint while the shown pattern is not the one playing.
    void setSongPlayer (const SongPlayer* player) noexcept { songPlayer = player; }

    // Rests every step and drops every accent and slide; the notes stay.
    void clearPattern();

    // Where edits go as undo steps; without one they are simply made.
    void setHistory (EditHistory* historyToUse) noexcept { history = historyToUse; }

    // Called with the note (transposed as it would play) and accent of a step whose note was just edited or whose
    // gate was just switched on, so the editor can let it be heard.
    std::function<void (int note, bool accent)> onNotePreview;

    // A step's note up or down by semitones, across octaves, within the MIDI range (the wheel on its slider does
    // this one semitone per notch).
    void nudgeNote (int step, int semitones);

    // The step the arrow keys act on: the last one edited, or the first step before any edit.
    int getSelectedStep() const noexcept { return selectedStep; }
    void selectStep (int step);
    void nudgeSelectedNote (int semitones);
    void moveSelection (int steps);

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

private:
    enum FlagRow { gateRow, accentRow, slideRow };

    void timerCallback() override;
    void shiftOctave (int step, int semitones);
    void updateStepLabel (int step);
    void typeNote (int step, const juce::String& text);
    int soundingNote (int step) noexcept;
    void updateFlagButtons (int step);
    void previewStep (int step);
    void pressFlag (FlagRow row, int step, bool accentGesture);
    void continueFlagStroke (const juce::MouseEvent& e);
    void endFlagStroke();
    SynthStep& stepAt (int step) noexcept;
    SynthPattern& pattern() noexcept { return bank.synthPatterns[(size_t) patternNumber]; }
    int getCell() const noexcept;
    bool isShownPatternPlaying() const noexcept;

    SequencerClock& clock;
    PatternBank& bank;

    juce::Label noteLabel, gateLabel, accentLabel, slideLabel;
    std::array<juce::Label, numSteps> stepLabels;
    std::array<FineSlider, numSteps> noteSliders;
    std::array<juce::TextButton, numSteps> octaveUpButtons;
    std::array<juce::TextButton, numSteps> octaveDownButtons;
    std::array<StepButton, numSteps> gateButtons;
    std::array<StepButton, numSteps> accentButtons;
    std::array<StepButton, numSteps> slideButtons;
    int lastStep = -1;
    bool lastPlayingHere = true;
    int patternNumber = 0;
    const SongPlayer* songPlayer = nullptr;

    EditHistory* history = nullptr;
    int selectedStep = -1;

    // What a press on a gate, accent or slide button set, for the rest of its stroke along the same row.
    struct FlagStroke
    {
        bool open = false;
        FlagRow row = gateRow;
        bool setsGate = false, setsAccent = false, setsSlide = false;
        bool gate = false, accent = false, slide = false;
        std::array<bool, numSteps> touched {};
    };
    FlagStroke stroke;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SequencerPanel)
};
