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
        // A song switched on while the transport runs starts from its first bar at this bar line.
        if (! barChosen || chosenMode != PlayMode::Song)
            songOriginBar = bar;

        refreshSong();
        songBar = (int) floorMod (bar - (hostSynced ? 0 : songOriginBar), songLength);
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
    playingPattern.store (-1);
    playingSongBar.store (-1);
}

void SongPlayer::refreshSong() noexcept
{
    if (bank.getChainSequence() == songSequence)
        return;

    // A copy caught in the middle of a rewrite is dropped: this bar plays from the song as it was.
    int32_t length = songLength;
    uint32_t sequence = songSequence;
    if (bank.copyChain (incoming, length, sequence))
    {
        std::swap (song, incoming);
        songLength = length;
        songSequence = sequence;
    }
}
