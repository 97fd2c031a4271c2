#pragma once

#include "sequencer/PatternBank.h"
#include "sequencer/SequencerClock.h"
#include "sequencer/SongPlayer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// The sixteen steps of the selected synth pattern: note name, octave buttons, pitch-class slider, gate, accent and
// slide. Edits go straight into the bank; the controls follow the bank only through refresh(). Steps past the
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

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

private:
    void timerCallback() override;
    void shiftOctave (int step, int semitones);
    void updateStepLabel (int step);
    SynthStep& stepAt (int step) noexcept;
    SynthPattern& pattern() noexcept { return bank.synthPatterns[(size_t) patternNumber]; }
    int getCell() const noexcept;
    bool isShownPatternPlaying() const noexcept;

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
    bool lastPlayingHere = true;
    int patternNumber = 0;
    const SongPlayer* songPlayer = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SequencerPanel)
};
