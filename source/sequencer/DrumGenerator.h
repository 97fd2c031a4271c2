#pragma once

#include "sequencer/DrumPattern.h"

#include <cstdint>

// New beats in a few styles from a seed, small variations of a beat, and euclidean rows. Each style is a table of
// what every row may play on every step: the hits that make the style are always there, the rest are chances the
// density scales. The same seed and settings give the same beat on any machine.
class DrumGenerator
{
public:
    enum class Style
    {
        fourOnTheFloor,
        breakbeat,
        electro,
        sparse,
    };
    static constexpr int numStyles = 4;

    struct Settings
    {
        Style style = Style::fourOnTheFloor;
        int density = 50; // percent: 0 plays only the style's own hits, 50 its chances as written, 100 twice as often
    };

    static const char* styleName (Style style) noexcept;

    // The style's row as text, one character a step: 'X' always, accented; 'x' always; '1' .. '9' a chance of 10 ..
    // 90 percent at density 50; '.' never.
    static const char* styleRow (Style style, int row) noexcept;

    // The chance in percent of a hit on a step of a style's row at a density (100 for the hits always there).
    static int chanceOf (Style style, int row, int step, int density) noexcept;

    // Writes a new beat into every row's sixteen steps: hits at level 1.0 (accented) or 0.75, tuning and decay as a
    // fresh step has them. The length stays.
    static void generate (DrumPattern& pattern, const Settings& settings, uint32_t seed);

    // Changes about `changes` cells inside the pattern's length, in rows that already play: a hit moved to a free
    // step nearby, an accent flipped, a hit added or taken away. The backbone stays - kicks on the beats, snare and
    // clap on two and four - and a row never loses its last hit. Returns how many cells changed.
    static int mutate (DrumPattern& pattern, uint32_t seed, int changes = 3);

    // Spreads `hits` evenly over the row's steps inside the pattern's length, moved `rotation` steps later. New hits
    // are plain; hits that stay keep their level. Steps past the length are left alone.
    static void euclid (DrumPattern& pattern, int row, int hits, int rotation);
};
