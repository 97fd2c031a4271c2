#pragma once

#include "sequencer/PatternBank.h"
#include "sequencer/SongPlayer.h"

#include <juce_data_structures/juce_data_structures.h>

// The play mode and the selected pattern, kept as two properties of the document's "Patterns" node beside the
// song (its "chain"). Readers that know neither pass them over and play the chain, as they always did.
struct SongState
{
    static inline const juce::Identifier mode { "mode" };         // "pattern" or "song"
    static inline const juce::Identifier selected { "selected" }; // the pattern number, 0..63

    static void write (const SongPlayer& player, juce::ValueTree& patterns);

    // After the bank has been filled from the same node. A document without them (version 2) plays as it always
    // did: a chain of one bar becomes pattern mode on that pattern, a longer one the song; the selection is the
    // song's first pattern. Values are clamped; an unknown mode counts as none.
    static void read (const juce::ValueTree& patterns, const PatternBank& bank, SongPlayer& player);
};
