#pragma once

#include "engine/DrumInstrument.h"
#include "sequencer/PatternBank.h"
#include "sequencer/PatternNames.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// The sequence as a Standard MIDI File (type 1) for a DAW: a tempo track, the bass line on channel 1 and the drums on
// channel 10 with the notes the instrument's own MIDI input plays them from. Steps keep their swing. An accent is
// velocity 127, a plain note velocity 90; a slide is the next note starting before the one it slides from ends, which
// the instrument plays as legato. A drum hit's level is its velocity; its tuning and decay have no place in the file.
// A row switched to its other voice plays that voice's note; every hit of a roll is a note of its own, and a drum
// note lasts half the time to the next hit (a plain step: to its gate's end).
class MidiExport
{
public:
    static constexpr int ticksPerQuarter = 960;
    static constexpr int bassChannel = 1;
    static constexpr int drumChannel = 10;
    static constexpr int plainVelocity = 90;
    static constexpr int accentVelocity = 127;

    // How far a slid-from note outlasts the start of the note it slides into: enough for any DAW to see the overlap.
    static constexpr int slideOverlapTicks = 10;

    // One entry per bar of sixteen steps: the pattern number it plays, as the song (or a looped pattern) gives it.
    // Every note still sounding at the end stops there. A song played over and over gives its length in bars: each
    // pass starts its first pattern on its first step, as playback does. With names, the tempo track has a marker
    // where each run of a pattern begins, with its number and name ("A1 Verse").
    static juce::MidiFile create (const PatternBank& bank, const std::vector<int>& bars, double bpm, float swing,
                                  int songLength = 0, const PatternNames* names = nullptr);

    // The note that plays drum pattern row `row` (0..10) on channel 10.
    static int noteForDrumRow (int row) noexcept;

    // The note that plays a drum instrument on channel 10: for a row's own voice the row's, for the voices a row can
    // switch to the one the MIDI input plays them from.
    static int noteForInstrument (DrumInstrument instrument) noexcept;

    // Writes the file through a temporary one beside it; false with error set when it cannot.
    static bool write (const juce::MidiFile& file, const juce::File& target, juce::String& error);
};
