#pragma once

#include "sequencer/SynthPattern.h"

#include <array>
#include <cstdint>
#include <vector>

// New bass lines from a seed and a few settings, and small variations of a line. Lines a player would keep: the
// first step and most strong steps on the root or the fifth, the kick's beats the likeliest rests, slides only
// between neighbouring notes of the scale. The same seed and settings give the same line on any machine.
class BassLineGenerator
{
public:
    enum class Scale
    {
        minor,
        phrygian,
        dorian,
        minorPentatonic,
        chromatic,
    };
    static constexpr int numScales = 5;

    // Whole numbers only, so a seed means the same everywhere. Out-of-range values are clamped.
    struct Settings
    {
        Scale scale = Scale::minor;
        int root = 0;      // pitch class of the key note, 0 = C .. 11 = B
        int octave = 2;    // the lowest root is in this octave, 1 .. 4 (octave 2 starts at note 36, C2)
        int octaves = 1;   // notes reach this many octaves above the lowest root, 1 .. 3
        int density = 60;  // percent of the sixteen steps that play
        int accents = 30;  // percent of the notes accented
        int slides = 20;   // percent of the notes that slide into the next one, where a neighbouring note can follow
    };

    static const char* scaleName (Scale scale) noexcept;
    static const char* rootName (int pitchClass) noexcept; // "C", "C#" .. "B"

    // Semitones above the root that the scale allows.
    static std::vector<int> intervals (Scale scale);

    // Every note the settings allow, low to high: the scale from the lowest root up to the root at the top.
    static std::vector<int> allowedNotes (const Settings& settings);

    // Notes that play for the density: 1 .. 16.
    static int notesFor (const Settings& settings) noexcept;

    // Writes a new line into the sixteen steps; length and transpose stay. Rests keep the lowest root as their note.
    static void generate (SynthPattern& pattern, const Settings& settings, uint32_t seed);

    // Changes about `changes` steps inside the pattern's length - a note to a neighbour in the scale, a note moved
    // to the next rest, an accent or a slide - and keeps the number of notes. Returns how many steps changed; a
    // line with no notes has nothing to vary and stays as it is.
    static int mutate (SynthPattern& pattern, const Settings& settings, uint32_t seed, int changes = 3);
};
