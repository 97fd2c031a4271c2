#pragma once

#include "session/EditHistory.h"
#include "ui/PatternGrid.h"
#include "ui/SongStrip.h"
#include "sequencer/SongModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The patterns view that the PATTERN control opens: the 64 patterns to pick from, the play mode, whole-pattern copy,
// paste, clear and duplicate, the selected pattern's name, and the song editor (its bars, the one playing, a
// selection of bars to set, delete, duplicate, copy, paste, move or loop, insert and append, its length in bars and
// time; PLAY starts at its cursor bar). It takes the place of the mixer and the bass synth while it is open, so the
// transport, UNDO and the step grids stay free and a picked pattern can be edited at once. Every change goes through
// the SongModel.
class PatternBrowser : public juce::Component
{
public:
    // The mixer's and the bass synth's room together.
    static constexpr int width = 1388;
    static constexpr int height = 352;

    explicit PatternBrowser (SongModel& model);

    std::function<void()> onSelectionChanged; // show the selected pattern in the panels
    std::function<void()> onPatternsChanged;  // the content of a pattern changed: refresh what shows it
    std::function<void()> onClose;

    // Where pattern and song edits go as undo steps; without one they are simply made.
    void setHistory (EditHistory* historyToUse) noexcept { history = historyToUse; }

    // Reads the model and what plays again, with the tempo for the song's time; repaints only what changed.
    void update (double bpm);

    // The whole-pattern operations on the selected pattern, also reached by Ctrl+C and Ctrl+V.
    void copySelected();
    void pasteIntoSelected();
    void clearSelected();
    void duplicateSelected();

    // The song edits at the cursor bar, with the selected pattern. SET, DELETE and DUPLICATE take every selected bar.
    void setCursorBar();
    void insertBarAtCursor();
    void deleteCursorBar();
    void duplicateCursorBar();
    void appendBar();

    // The selected bars: copied, pasted before the cursor bar, moved a bar earlier or later, or made the loop (which
    // a second LOOP on the same bars takes away).
    void copyBars();
    void pasteBars();
    void moveBars (int by);
    void toggleLoop();

    // Names the pattern the name box shows (an empty name takes it away).
    void nameSelected (const juce::String& name);

    int getCursor() const noexcept { return cursor; }
    // Selects the bars from `anchor` to `bar`, with the cursor on `bar`.
    void selectBars (int anchor, int bar);

    // "12 bars  -  0:24.0": bars and minutes, seconds and tenths at the given tempo.
    static juce::String songLengthText (int bars, double bpm);

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::Label titleLabel;
    juce::TextButton closeButton { "X" };
    PatternGrid grid;
    juce::Label playLabel, partLabel, hintLabel, statusLabel;
    juce::TextButton patternModeButton { "PATTERN" }, songModeButton { "SONG" }, followButton { "FOLLOW" };
    juce::TextButton bothButton { "BOTH" }, synthButton { "SYNTH" }, drumsButton { "DRUMS" };
    juce::TextButton copyButton { "COPY" }, pasteButton { "PASTE" }, clearButton { "CLEAR" };
    juce::TextButton duplicateButton { "copy to next empty slot" };
    juce::Label songLabel, songLengthLabel;
    juce::TextButton setBarButton { "SET" }, insertBarButton { "INSERT" }, deleteBarButton { "DELETE" },
        duplicateBarButton { "DUPLICATE" }, appendBarButton { "APPEND" };
    juce::Label nameLabel, barsLabel;
    juce::TextEditor nameEditor;
    juce::TextButton copyBarsButton { "COPY" }, pasteBarsButton { "PASTE" }, moveEarlierButton { "<" },
        moveLaterButton { ">" }, loopButton { "LOOP" };
    SongStrip strip;
    juce::Viewport stripView;

private:
    void select (int number);
    void songEdited (int newCursor);
    void songEdited (int first, int count); // selects the bars
    void patternsEdited();
    bool commitName (int number, const juce::String& text); // true when the name changed

    SongModel& model;
    EditHistory* history = nullptr;
    int cursor = 0;
    int namedPattern = 0; // the pattern whose name the name box shows
    double lastBpm = 120.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatternBrowser)
};
