#pragma once

#include <cstdint>

// The sixteen drum instruments in kit order. Values 0..10 are also the rows of every drum pattern and of the
// drum panel; the rest are reachable from MIDI only.
enum class DrumInstrument : int32_t
{
    Kick = 0,
    Snare,
    ClosedHat,
    OpenHat,
    Clap,
    LowTom,
    MidTom,
    HighTom,
    Cymbal,
    Rimshot,
    Cowbell,
    LowConga,
    MidConga,
    HighConga,
    Maracas,
    Claves
};

inline constexpr int numDrumInstruments = 16;
inline constexpr int numDrumRows = 11;
