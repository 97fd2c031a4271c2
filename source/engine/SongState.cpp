#include "engine/SongState.h"

#include <algorithm>

void SongState::write (const SongPlayer& player, juce::ValueTree& patterns)
{
    patterns.setProperty (mode, player.getMode() == PlayMode::Song ? "song" : "pattern", nullptr);
    patterns.setProperty (selected, player.getSelectedPattern(), nullptr);
}

void SongState::read (const juce::ValueTree& patterns, const PatternBank& bank, SongPlayer& player)
{
    const auto modeText = patterns.getProperty (mode).toString();
    const bool song = modeText == "song" || (modeText != "pattern" && bank.getChainLength() > 1);
    player.setMode (song ? PlayMode::Song : PlayMode::Pattern);

    const auto number = patterns.hasProperty (selected)
                            ? std::clamp<juce::int64> (patterns.getProperty (selected).toString().getLargeIntValue(), 0,
                                                       PatternBank::numPatterns - 1)
                            : bank.getChainEntry (0);
    player.selectPattern ((int) number);
}
