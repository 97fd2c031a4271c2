#pragma once

#include "engine/DrumInstrument.h"
#include "sequencer/SequencerClock.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

// What the sequencer plays, as MIDI for a host to record or to play another instrument with: the bass line on
// channel 1 and the drum hits on channel 10, each on the sample it sounds on, written as the MIDI export writes
// them (an accent velocity 127, a plain note 90, a slide as the next note starting before the slid-from one ends,
// a drum hit's level as its velocity, every roll hit a note of its own, the note of the voice the row plays).
// The players tell it what they play while the engine walks a block; it keeps the note-offs that fall in later
// blocks. Audio thread only; allocates nothing once constructed.
class SequencerMidiOut
{
public:
    SequencerMidiOut();

    // The clock whose blocks place the note-offs still to come.
    const SequencerClock* clock = nullptr;

    // A new host block: the events of the last one are gone.
    void beginBlock() noexcept;

    // The sub-block of `length` samples from sample `start` of the host block has been played: the note-offs that
    // fall in it, those of notes it started included, are written. One that no longer can fall anywhere (the
    // transport jumped) is written at its start.
    void endSubBlock (int start, int length) noexcept;

    // Where in the host block the next calls happen.
    void setPosition (int sampleInBlock) noexcept { position = sampleInBlock; }

    // The bass line. A slide into another note lets the slid-from one end a little after the new one starts, on a
    // note-off of its own; a slide into the same note plays nothing.
    void bassNoteStarts (int note, bool accent, bool slidFrom, int64_t step) noexcept;
    void bassNoteEnds() noexcept;

    // A drum hit at the current position, sounding until the given time in quarter notes.
    void drumHit (DrumInstrument instrument, float level, double endBeats) noexcept;

    // Every note still sounding ends at the current position: the transport stopped, or MIDI out was switched off.
    void endAllNotes() noexcept;

    // The block's events, in order; the same note's note-off comes before a note-on on the same sample.
    const juce::MidiBuffer& getEvents() const noexcept { return events; }
    juce::MidiBuffer& getEvents() noexcept { return events; }

    static constexpr int bassChannel = 1;
    static constexpr int drumChannel = 10;

private:
    struct PendingOff
    {
        double beats = 0.0;
        int8_t channel = 0; // 0: the slot is free
        int8_t note = 0;
    };

    // False, writing nothing, once the block has had its share of note-ons.
    bool noteOn (int channel, int note, int velocity) noexcept;
    void noteOff (int channel, int note) noexcept;
    void addPendingOff (int channel, int note, double beats) noexcept;

    // Every roll hit of every drum row, and the slid-from bass note, can be waiting at once; a full list ends a
    // note at once rather than lose it.
    static constexpr int maxPendingOffs = 64;
    std::array<PendingOff, maxPendingOffs> pendingOffs {};

    // A host block at an absurd tempo would hold more steps than any host could take as MIDI; past this many notes
    // a block starts no more, which also keeps the buffer within what it reserved. Note-offs are always written:
    // there are never more of them than notes that started.
    static constexpr int maxNoteOnsPerBlock = 400;
    int noteOnsThisBlock = 0;

    juce::MidiBuffer events;
    int position = 0;
    int bassNote = -1; // the bass note sounding, as a host hears it
};
