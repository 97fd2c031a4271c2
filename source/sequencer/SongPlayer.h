#pragma once

#include "sequencer/PatternBank.h"
#include "sequencer/PlayMode.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>

// Decides which pattern number plays in each bar, and tells the editor. The choice is made once per bar, at its
// first event (or where a host jumps back to), and held to its end: a pattern chosen, a mode switched or a song
// edited while a bar plays takes effect at the next bar line, so no bar is ever made of two patterns or two songs.
// While the transport stands the next start takes whatever is chosen then, so a choice made at rest counts at once.
//
// A pattern that starts playing starts on its first step at that bar line: at a start, where a different pattern
// comes in (song, queued switch, program change), where the mode changes, where the song goes back to its first bar
// and where a host jumps. While the same pattern goes on playing bar after bar, its steps run on across the bar
// lines, so a shorter pattern loops against the bar.
class SongPlayer
{
public:
    explicit SongPlayer (const PatternBank& patterns) noexcept : bank (&patterns) {}

    // Message thread (selectPattern also from the audio thread, for MIDI program changes) ---------------------------

    // The pattern the editor shows, and the one pattern mode loops. Clamped to 0..63.
    void selectPattern (int number) noexcept;
    int getSelectedPattern() const noexcept { return selectedPattern.load(); }

    void setMode (PlayMode newMode) noexcept { mode.store (newMode == PlayMode::Song ? PlayMode::Song : PlayMode::Pattern); }
    PlayMode getMode() const noexcept { return mode.load(); }

    // The bar of the song a start plays first (the song editor's cursor); clamped into the song when it is used.
    void setStartBar (int bar) noexcept { startBar.store (std::max (0, bar)); }
    int getStartBar() const noexcept { return startBar.load(); }

    // A range of bars the song repeats once it gets to its last bar, until the range is cleared. Playing from a bar
    // before the range runs into it; from a bar after it, on to the song's end and round to the range. Under a host
    // the host's bar decides and the range is not applied. Bars are clamped to the song's at most 256.
    struct Loop
    {
        int first = -1; // -1: no loop
        int last = -1;
        bool isOn() const noexcept { return first >= 0 && last >= first; }
        bool operator== (const Loop&) const = default;
    };
    void setLoop (int first, int last) noexcept;
    void clearLoop() noexcept { loopRange.store (noLoop); }
    Loop getLoop() const noexcept;

    // The bar of a song of `length` bars that follows `bar`, with the loop.
    static int nextSongBar (int bar, int length, Loop loop) noexcept;

    // What the bar now playing was given: its pattern (-1 while stopped), the mode, and its bar of the song
    // (-1 unless the song plays).
    int getPlayingPattern() const noexcept { return playingPattern.load(); }
    PlayMode getPlayingMode() const noexcept { return playingMode.load(); }
    int getPlayingSongBar() const noexcept { return playingSongBar.load(); }

    // The global step at which the pattern now playing started its run (the bar line it came in on).
    int64_t getPlayingRunStart() const noexcept { return playingRunStart.load(); }

    // The step of a pattern of the given length that plays at a global step of the run published last.
    int playingStepInPattern (int64_t step, int32_t length, int32_t numSteps) const noexcept;

    // Audio thread -----------------------------------------------------------------------------------------------

    // The pattern number for an event at a global step. While a host drives the transport the song's bar follows
    // the host's bar, as the chain always did; running on its own clock a song that is switched on mid-play starts
    // from its first bar.
    int patternForStep (int64_t step, bool hostSynced) noexcept;

    // The global step at which the pattern that patternForStep chose last started its run; steps of the pattern are
    // counted from there.
    int64_t getRunStart() const noexcept { return runStart; }

    // Another bank to read the song from, from the next bar on (a newer one published by the message thread).
    void setPatterns (const PatternBank& patterns) noexcept
    {
        bank = &patterns;
        songSequence = ~0u; // sequences of two banks say nothing about each other: copy the song again
    }

    // The transport stopped or restarted: the next event chooses afresh.
    void onTransportStop() noexcept;

    // A new song took over at this bar line (a whole state loaded while playing): the next event chooses afresh, and
    // in song mode the song starts from its first bar there.
    void startAfresh() noexcept
    {
        barChosen = false;
        fromFirstBar = true;
    }

private:
    void refreshSong() noexcept;

    const PatternBank* bank;

    // Written by the editor (and by MIDI on the audio thread), read by the audio thread at bar lines.
    std::atomic<int32_t> selectedPattern { 0 };
    std::atomic<PlayMode> mode { PlayMode::Pattern };

    std::atomic<int32_t> startBar { 0 };
    static constexpr uint32_t noLoop = ~0u;
    std::atomic<uint32_t> loopRange { noLoop }; // first bar in the high half, last in the low

    // Written by the audio thread when a bar is chosen, read by the editor.
    std::atomic<int32_t> playingPattern { -1 };
    std::atomic<PlayMode> playingMode { PlayMode::Pattern };
    std::atomic<int32_t> playingSongBar { -1 };
    std::atomic<int64_t> playingRunStart { 0 };

    // Audio thread only.
    bool barChosen = false;
    int64_t chosenBar = 0;
    int64_t lastStep = 0;
    int chosenPattern = 0;
    PlayMode chosenMode = PlayMode::Pattern;
    int64_t songOriginBar = 0;
    int64_t runStart = 0;
    int songBarChosen = 0;
    bool fromFirstBar = false;

    // The audio thread's own copy of the song, renewed at bar lines when the chain has changed.
    std::array<int32_t, PatternBank::maxChainLength> song {};
    std::array<int32_t, PatternBank::maxChainLength> incoming {};
    int32_t songLength = 1;
    uint32_t songSequence = ~0u;

    static_assert (std::atomic<PlayMode>::is_always_lock_free);
    static_assert (std::atomic<int64_t>::is_always_lock_free);

    SongPlayer (const SongPlayer&) = delete;
    SongPlayer& operator= (const SongPlayer&) = delete;
};
