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

// The voice a row can play instead of its own, chosen per pattern, so that every voice of the kit can be
// sequenced: each tom its conga, the rimshot the claves, the cowbell the maracas. A row without one gives its own.
constexpr DrumInstrument otherVoiceOfRow (int row) noexcept
{
    switch (row)
    {
        case 5: return DrumInstrument::LowConga;
        case 6: return DrumInstrument::MidConga;
        case 7: return DrumInstrument::HighConga;
        case 9: return DrumInstrument::Claves;
        case 10: return DrumInstrument::Maracas;
        default: return static_cast<DrumInstrument> (row);
    }
}

constexpr bool rowHasOtherVoice (int row) noexcept { return otherVoiceOfRow (row) != static_cast<DrumInstrument> (row); }

// What a row plays: its own voice, or its other one when the pattern asks for it and the row has one.
constexpr DrumInstrument voiceOfRow (int row, bool other) noexcept
{
    return other ? otherVoiceOfRow (row) : static_cast<DrumInstrument> (row);
}
