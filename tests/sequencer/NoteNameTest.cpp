/*
 * Checks how NoteName turns MIDI numbers into names and reads typed names back, counting octaves
 * so that note 0 is C-1 and note 60 is C4.
 */
#include "sequencer/NoteName.h"

#include <gtest/gtest.h>

#include <optional>

TEST (NoteName, NamesCarryTheirOctaveFromCMinusOneToG9)
{
    struct Case { int note; const char* name; };
    // Numbers outside 0 to 127 are clamped before naming: -5 names C-1 and 200 names G9.
    for (const auto c : { Case { 0, "C-1" }, Case { 33, "A1" }, Case { 45, "A2" }, Case { 36, "C2" }, Case { 46, "A#2" },
                          Case { 60, "C4" }, Case { 127, "G9" }, Case { -5, "C-1" }, Case { 200, "G9" } })
        EXPECT_EQ (NoteName::of (c.note), c.name) << c.note;
}

TEST (NoteName, TypedNamesReadAsMusiciansWriteThem)
{
    struct Case { const char* text; int near; std::optional<int> note; };
    // The second value only matters when no octave is typed: "D" near 45 is read in the octave of
    // 45 and gives 38, and "A#" near 36 gives 46. Case and surrounding spaces are ignored.
    const Case cases[] = {
        { "A#2", 36, 46 }, { "a#2", 36, 46 }, { " Bb1 ", 36, 34 }, { "C-1", 60, 0 }, { "G9", 0, 127 },
        { "E1", 60, 28 },
        { "B#3", 36, 60 }, { "Cb4", 36, 59 },  // an accidental may cross into the next octave
        { "D", 45, 38 }, { "f#", 24, 30 },    // without an octave: the octave of the note it replaces
        { "G#9", 36, {} }, { "Cb-1", 36, {} }, // outside the MIDI range
        { "", 36, {} }, { "H2", 36, {} }, { "A#", 36, 46 }, { "A##2", 36, {} }, { "A10", 36, {} }, { "A-", 36, {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (NoteName::parse (c.text, c.near), c.note) << '"' << c.text << '"';
}
