#pragma once

#include "sequencer/SongModel.h"
#include "session/EditHistory.h"
#include "session/ExportSettings.h"
#include "session/PatternGenerators.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <functional>

class OndrelProcessor;

// What the user edits, below any window: the patterns and the song (through the song model), the undo history, the
// generators with their settings, the export settings and the selections. The processor owns it, so a window can be
// closed and opened again, as hosts do all the time, without losing any of it. Every edit of the patterns goes
// through the history and ends with the whole bank handed to the audio thread, which takes it at a step. Message
// thread only.
class Session
{
public:
    explicit Session (OndrelProcessor& processor);
    ~Session();

    EditHistory& getHistory() noexcept { return history; }
    SongModel& getSongModel() noexcept { return songModel; }
    PatternGenerators& getGenerators() noexcept { return generators; }

    ExportSettings exportSettings;

    // The drum row whose voice and steps the window shows, 0..10.
    int getSelectedDrumRow() const noexcept { return selectedDrumRow; }
    void setSelectedDrumRow (int row) noexcept;

    // Whole-pattern edits of the pattern number given, each one undo step named as the window names it. Paste puts
    // back the parts last copied; false when nothing was copied.
    void copyPattern (int number) { songModel.copyPattern (number); }
    bool pastePattern (int number);
    void clearPattern (int number);

    // A load waiting for its bar line is settled first: it is finished (and becomes the step undone) or dropped.
    bool undo();
    bool redo();

    // Hands the bank as it is now to the audio thread. Every edit made through the history does this itself; an edit
    // made around it (a whole state loaded, INIT) calls it.
    void publishPatterns();

    // A whole state loaded where the history did not see it (a host restoring its project, with or without a window
    // open): undo cannot go back past it, so the history is cleared. True when that happened, for the window to
    // show the new state.
    bool catchUpWithState();
    // The state revision a load made through the history has reached: nothing to catch up with.
    void stateLoadedHere() noexcept;

    // Called after undo or redo put a snapshot back (the window shows it).
    std::function<void()> onRestored;

    // The settings saved with the instrument's state (not the history): a "Session" node with the generators' and
    // the export's settings and the selected drum row. A state without one (an older one, a preset file) leaves them as they are.
    static inline const juce::Identifier type { "Session" };
    // Invalid while every setting is at its default.
    juce::ValueTree toTree() const;
    void readFrom (const juce::ValueTree& state);

private:
    void restore (const juce::ValueTree& snapshot);

    OndrelProcessor& processor;
    EditHistory history;
    SongModel songModel;
    PatternGenerators generators;
    int selectedDrumRow = 0;
    int32_t knownRevision = 0;

    JUCE_DECLARE_NON_COPYABLE (Session)
};
