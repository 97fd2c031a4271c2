#pragma once

#include "sequencer/PatternBank.h"
#include "sequencer/PatternNames.h"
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

    // The song's loop range, as "first last" bar indices from 0 (absent without a loop), and the patterns' names, as
    // "Name" children with the pattern's index and its text. Both optional: a document without them has no loop
    // and no names, and readers that know neither pass them over.
    static inline const juce::Identifier loop { "loop" };
    static inline const juce::Identifier nameType { "Name" };
    static inline const juce::Identifier text { "text" };

    static void writeArrangement (const SongPlayer& player, const PatternNames& names, juce::ValueTree& patterns);
    // Replaces the loop and every name with what the node holds, clamped and tidied.
    static void readArrangement (const juce::ValueTree& patterns, SongPlayer& player, PatternNames& names);
};
