/*
 * Saves and restores the song player's play mode, selected pattern, loop range and pattern names
 * as properties and children of the patterns tree. write and read carry the mode and selection,
 * while writeArrangement and readArrangement carry the loop and names. Each read takes back what
 * its write stored and clamps what it finds to the bank's ranges.
 */
#include "engine/SongState.h"

#include "engine/StateDocument.h"

#include <algorithm>

void SongState::write (const SongPlayer& player, juce::ValueTree& patterns)
{
    patterns.setProperty (mode, player.getMode() == PlayMode::Song ? "song" : "pattern", nullptr);
    patterns.setProperty (selected, player.getSelectedPattern(), nullptr);
}

void SongState::read (const juce::ValueTree& patterns, const PatternBank& bank, SongPlayer& player)
{
    const auto modeText = patterns.getProperty (mode).toString();
    // A mode stored as neither word, or not stored at all, is taken from the bank: a chain of more
    // than one entry plays as a song.
    const bool song = modeText == "song" || (modeText != "pattern" && bank.getChainLength() > 1);
    player.setMode (song ? PlayMode::Song : PlayMode::Pattern);

    // A stored selection is clamped into the bank; when there is none, the first entry of the
    // chain is selected.
    const auto number = patterns.hasProperty (selected)
                            ? std::clamp<juce::int64> (patterns.getProperty (selected).toString().getLargeIntValue(), 0,
                                                       PatternBank::numPatterns - 1)
                            : bank.getChainEntry (0);
    player.selectPattern ((int) number);
}

void SongState::writeArrangement (const SongPlayer& player, const PatternNames& names, juce::ValueTree& patterns)
{
    if (const auto range = player.getLoop(); range.isOn())
        patterns.setProperty (loop, juce::String (range.first) + " " + juce::String (range.last), nullptr);

    // Only a pattern with a name gets a child, so a bank with no names adds none.
    for (int number = 0; number < PatternBank::numPatterns; ++number)
        if (const auto& name = names.get (number); ! name.empty())
            patterns.appendChild (juce::ValueTree (nameType, { { StateDocument::index, number },
                                                               { text, juce::String::fromUTF8 (name.c_str()) } }),
                                  nullptr);
}

void SongState::readArrangement (const juce::ValueTree& patterns, SongPlayer& player, PatternNames& names)
{
    // The loop is cleared first, so a tree with no valid range leaves none. A range counts only as
    // two tokens of digits alone, so a minus sign fails; each is clamped to the chain. "3 7" loops
    // bars 3 to 7, while "7 3" sets nothing.
    player.clearLoop();
    const auto range = juce::StringArray::fromTokens (patterns.getProperty (loop).toString(), " ", {});
    if (range.size() == 2 && range[0].containsOnly ("0123456789") && range[1].containsOnly ("0123456789")
        && range[0].isNotEmpty() && range[1].isNotEmpty())
    {
        const auto bar = [] (const juce::String& t)
        { return (int) std::clamp<juce::int64> (t.getLargeIntValue(), 0, PatternBank::maxChainLength - 1); };
        const auto first = bar (range[0]), last = bar (range[1]);
        if (last >= first)
            player.setLoop (first, last);
    }

    // Names are replaced, not merged. A child whose index is not one to three digits is skipped.
    names.clear();
    for (const auto& child : patterns)
    {
        if (! child.hasType (nameType))
            continue;
        const auto indexText = child.getProperty (StateDocument::index).toString().trim();
        if (indexText.isEmpty() || ! indexText.containsOnly ("0123456789") || indexText.length() > 3)
            continue;
        names.set (indexText.getIntValue(), child.getProperty (text).toString().toStdString());
    }
}
