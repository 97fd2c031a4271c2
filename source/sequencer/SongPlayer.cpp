#include "sequencer/SongPlayer.h"

#include "sequencer/FloorDivision.h"

#include <algorithm>

void SongPlayer::selectPattern (int number) noexcept
{
    selectedPattern.store (std::clamp (number, 0, PatternBank::numPatterns - 1));
}

int SongPlayer::patternForStep (int64_t step, bool hostSynced) noexcept
{
    // A step before the last one is a host jumping back, as a host looping one bar does at each turn: the place it
    // jumps to starts afresh, or nothing chosen during the loop would ever play. A jump forward inside the bar keeps it.
    const auto bar = floorDiv (step, PatternBank::stepsPerBar);
    const bool jumpedBack = step < lastStep;
    lastStep = step;
    if (barChosen && bar == chosenBar && ! jumpedBack)
        return chosenPattern;

    // Only the bar right after the last one can go on with its run; a host landing anywhere else starts one.
    const bool wasPlaying = barChosen && ! jumpedBack && bar == chosenBar + 1;
    const auto previousPattern = chosenPattern;
    const auto previousMode = chosenMode;

    const auto newMode = mode.load();
    int songBar = -1;

    if (newMode == PlayMode::Song)
    {
        // A song that starts, or is switched on while the transport runs, starts from the start bar at this bar
        // line; then it goes on bar by bar, round its loop. A new song taking over starts from its first bar.
        const bool fresh = ! barChosen || chosenMode != PlayMode::Song;
        refreshSong();
        if (hostSynced)
            songBar = (int) floorMod (bar, songLength);
        else if (fresh)
            songBar = fromFirstBar ? 0 : std::clamp ((int) startBar.load(), 0, songLength - 1);
        else if (bar == chosenBar + 1)
            songBar = nextSongBar (songBarChosen, songLength, getLoop());
        else
            songBar = (int) floorMod (songBarChosen + (bar - chosenBar), songLength);
        songBarChosen = songBar;
        fromFirstBar = false;
        chosenPattern = (int) floorMod (song[(size_t) songBar], PatternBank::numPatterns);
    }
    else
    {
        chosenPattern = std::clamp ((int) selectedPattern.load(), 0, PatternBank::numPatterns - 1);
    }

    // A run goes on only while the same pattern follows itself bar after bar; a song's every pass sounds the same.
    const bool runGoesOn = wasPlaying && newMode == previousMode && chosenPattern == previousPattern && songBar != 0;
    if (! runGoesOn)
        runStart = bar * PatternBank::stepsPerBar;

    barChosen = true;
    chosenBar = bar;
    chosenMode = newMode;

    playingRunStart.store (runStart);
    playingSongBar.store (songBar);
    playingMode.store (newMode);
    playingPattern.store (chosenPattern);
    return chosenPattern;
}

int SongPlayer::playingStepInPattern (int64_t step, int32_t length, int32_t numSteps) const noexcept
{
    return PatternBank::stepInPattern (step - playingRunStart.load(), length, numSteps);
}

void SongPlayer::onTransportStop() noexcept
{
    barChosen = false;
    fromFirstBar = false;
    playingPattern.store (-1);
    playingSongBar.store (-1);
}

void SongPlayer::refreshSong() noexcept
{
    if (bank->getChainSequence() == songSequence)
        return;

    // A copy caught in the middle of a rewrite is dropped: this bar plays from the song as it was.
    int32_t length = songLength;
    uint32_t sequence = songSequence;
    if (bank->copyChain (incoming, length, sequence))
    {
        std::swap (song, incoming);
        songLength = length;
        songSequence = sequence;
    }
}

void SongPlayer::setLoop (int first, int last) noexcept
{
    first = std::clamp (first, 0, PatternBank::maxChainLength - 1);
    last = std::clamp (last, first, PatternBank::maxChainLength - 1);
    loopRange.store (((uint32_t) first << 16) | (uint32_t) last);
}

SongPlayer::Loop SongPlayer::getLoop() const noexcept
{
    const auto packed = loopRange.load();
    if (packed == noLoop)
        return {};
    return { (int) (packed >> 16), (int) (packed & 0xffffu) };
}

int SongPlayer::nextSongBar (int bar, int length, Loop loop) noexcept
{
    length = std::max (1, length);
    // A range past a song that has since been shortened keeps what is left of it.
    if (loop.isOn() && loop.first < length && bar == std::min (loop.last, length - 1))
        return loop.first;
    return bar + 1 < length ? std::max (0, bar + 1) : 0;
}
