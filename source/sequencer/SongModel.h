#pragma once

#include "sequencer/PatternBank.h"
#include "sequencer/PatternNames.h"
#include "sequencer/SongPlayer.h"

#include <memory>
#include <string>
#include <vector>

// Which half of a pattern number an operation touches: the synth pattern, the drum pattern, or both.
enum class PatternPart
{
    Synth,
    Drums,
    Both,
};

// The window's model of the patterns and the song, on the message thread: the selected pattern and the play mode,
// the length and transpose of each pattern, whole-pattern copy, paste and clear, and the bars of the song. Every edit
// is one call, so anything that edits (the window, an undo history, a generator) makes the same edits. Patterns are
// written field by field, as the step grids write them; the song is always replaced whole, and the audio thread
// takes it whole at its next bar line.
class SongModel
{
public:
    static constexpr int maxBars = PatternBank::maxChainLength;

    SongModel (PatternBank& bank, SongPlayer& player) noexcept;
    ~SongModel();

    // "A1" ... "H8": eight banks of eight patterns.
    static std::string patternName (int number);

    // What plays, as the audio thread last published it.
    const SongPlayer& getPlayer() const noexcept { return player; }

    // Selection and mode ------------------------------------------------------------------------------------------

    int getSelectedPattern() const noexcept { return player.getSelectedPattern(); }
    void selectPattern (int number) noexcept { player.selectPattern (number); }
    PlayMode getMode() const noexcept { return player.getMode(); }
    void setMode (PlayMode mode) noexcept { player.setMode (mode); }

    // While the song plays and following is on, each bar of the song selects its own pattern as it begins, so the
    // step grids show what plays. Call it regularly; true when it changed the selection.
    bool isFollowing() const noexcept { return following; }
    void setFollowing (bool shouldFollow) noexcept;
    bool followPlayback() noexcept;

    // A pattern or mode chosen while playing that waits for the next bar line.
    bool isSwitchPending() const noexcept;

    // Content: a synth pattern counts once a step has its gate on, a drum pattern once a step is active (the ones a
    // saved document keeps).
    bool hasSynthContent (int number) const noexcept;
    bool hasDrumContent (int number) const noexcept;
    bool isEmpty (int number, PatternPart part) const noexcept;

    // Pattern settings, clamped to 1..16 steps and -24..24 semitones ------------------------------------------------

    void setSynthLength (int number, int length) noexcept;
    void setTranspose (int number, int semitones) noexcept;
    void setDrumLength (int number, int length) noexcept;

    // Whole patterns ----------------------------------------------------------------------------------------------

    // What copy, clear and duplicate take: synth, drums or both.
    PatternPart getPart() const noexcept { return part; }
    void setPart (PatternPart newPart) noexcept { part = newPart; }

    void copyPattern (int number);
    bool canPaste() const noexcept { return clipboard != nullptr; }
    void pastePattern (int number) noexcept; // the parts that were copied
    void clearPattern (int number) noexcept; // back to an empty default pattern: notes C2, 16 steps, no transpose
    void copyPatternTo (int from, int to, PatternPart what) noexcept;

    // Copies the pattern into the first slot after it (wrapping round) that is empty in the chosen part; the slot,
    // or -1 when every other one holds something.
    int duplicatePattern (int number) noexcept;

    // The song ----------------------------------------------------------------------------------------------------

    std::vector<int> getSong() const;
    void setSong (const std::vector<int>& bars);
    int getSongLength() const noexcept { return bank.getChainLength(); }

    // Each false when it cannot be done: a bar that does not exist, a song already 256 bars long, or the last bar.
    bool setBar (int bar, int pattern);
    bool insertBar (int bar, int pattern); // before `bar`; the song's length appends
    bool deleteBar (int bar);              // a song keeps at least one bar
    bool duplicateBar (int bar);           // a copy right after it
    bool appendBar (int pattern);

    // Several bars at once: `count` bars from `first`, which must all exist. Each false when it cannot be done (bars
    // that do not exist, a song that would pass 256 bars or be left with none).
    bool setBars (int first, int count, int pattern);
    bool deleteBars (int first, int count);
    bool duplicateBars (int first, int count); // the copy right after them

    // The bars moved `by` bars later (earlier when negative), as far as the song's ends allow: the first bar's new
    // place, or -1 when they cannot move.
    int moveBars (int first, int count, int by);

    // A clipboard of bars, apart from the pattern clipboard; paste inserts them before `bar` (the song's length
    // appends).
    void copyBars (int first, int count);
    bool canPasteBars() const noexcept { return ! barClipboard.empty(); }
    int getCopiedBarCount() const noexcept { return (int) barClipboard.size(); }
    bool pasteBars (int bar);

    // The names the user gives patterns, kept where the model is told (the engine's, which the state saves); without
    // one names are not kept.
    void attachNames (PatternNames& namesToEdit) noexcept { names = &namesToEdit; }
    std::string getPatternName (int number) const;
    void setPatternName (int number, const std::string& name);
    // "A1 Verse", or "A1".
    std::string patternLabel (int number) const;

    // Where PLAY starts the song, and the range it loops (see SongPlayer).
    void setStartBar (int bar) noexcept { player.setStartBar (bar); }
    SongPlayer::Loop getLoop() const noexcept { return player.getLoop(); }
    void setLoop (int first, int last) noexcept { player.setLoop (first, last); }
    void clearLoop() noexcept { player.clearLoop(); }

    // A bar is sixteen sixteenths, four beats.
    static double barsToSeconds (int bars, double bpm) noexcept;

private:
    struct Clipboard;

    PatternBank& bank;
    SongPlayer& player;
    bool following = true;
    int lastFollowedBar = -1;
    PatternPart part = PatternPart::Both;
    std::unique_ptr<Clipboard> clipboard;
    std::vector<int> barClipboard;
    PatternNames* names = nullptr;

    bool isRange (int first, int count) const noexcept;
};
