#include "engine/SequencerMidiOut.h"

#include "engine/MidiExport.h"

#include <algorithm>
#include <cmath>

namespace
{
// Room for a block's worth of note-ons and as many note-offs, at most nine bytes each.
constexpr size_t eventBytes = 8192;

// Longer than any note the sequencer plays lasts past its step's start (a gate, a roll hit, a slide's overlap). A
// note-off further ahead than this is left from before the transport jumped back.
constexpr double longestPendingBeats = 0.5;
} // namespace

SequencerMidiOut::SequencerMidiOut() { events.ensureSize (eventBytes); }

void SequencerMidiOut::beginBlock() noexcept
{
    events.clear();
    position = 0;
    noteOnsThisBlock = 0;
}

void SequencerMidiOut::endSubBlock (int start, int length) noexcept
{
    position = start;
    if (clock == nullptr)
        return;

    // Earliest first, so a host sees them in time order whatever order they were started in.
    for (;;)
    {
        PendingOff* next = nullptr;
        int64_t nextOffset = 0;

        for (auto& off : pendingOffs)
        {
            if (off.channel == 0)
                continue;

            const auto stale = clock->sampleOffsetOf (off.beats - longestPendingBeats) > 0;
            const auto offset = stale ? 0 : clock->sampleOffsetOf (off.beats);
            if (offset < length && (next == nullptr || offset < nextOffset))
            {
                next = &off;
                nextOffset = offset;
            }
        }

        if (next == nullptr)
            return;

        position = start + (int) nextOffset;
        noteOff (next->channel, next->note);
        next->channel = 0;
        position = start;
    }
}

void SequencerMidiOut::bassNoteStarts (int note, bool accent, bool slidFrom, int64_t step) noexcept
{
    note = std::clamp (note, 0, 127);
    const auto legato = slidFrom && bassNote >= 0;

    if (legato && note == bassNote)
        return;

    if (! legato)
        bassNoteEnds();

    if (! noteOn (bassChannel, note, accent ? MidiExport::accentVelocity : MidiExport::plainVelocity))
    {
        bassNoteEnds();
        return;
    }

    if (legato)
    {
        const auto overlap = (double) MidiExport::slideOverlapTicks / (double) MidiExport::ticksPerQuarter;
        const auto start = clock != nullptr ? clock->tickTime (2 * step) : 0.0;
        addPendingOff (bassChannel, bassNote, start + overlap);
    }

    bassNote = note;
}

void SequencerMidiOut::bassNoteEnds() noexcept
{
    if (bassNote >= 0)
        noteOff (bassChannel, bassNote);
    bassNote = -1;
}

void SequencerMidiOut::drumHit (DrumInstrument instrument, float level, double endBeats) noexcept
{
    const auto note = MidiExport::noteForInstrument (instrument);

    // A hit of the same drum still sounding ends first, so a host never sees one note start twice.
    for (auto& off : pendingOffs)
    {
        if (off.channel == drumChannel && off.note == note)
        {
            noteOff (drumChannel, note);
            off.channel = 0;
        }
    }

    const auto velocity = std::clamp ((int) std::lround (std::clamp (level, 0.0f, 1.0f) * 127.0f), 1, 127);
    if (noteOn (drumChannel, note, velocity))
        addPendingOff (drumChannel, note, endBeats);
}

void SequencerMidiOut::endAllNotes() noexcept
{
    bassNoteEnds();

    for (auto& off : pendingOffs)
    {
        if (off.channel != 0)
            noteOff (off.channel, off.note);
        off.channel = 0;
    }
}

bool SequencerMidiOut::noteOn (int channel, int note, int velocity) noexcept
{
    if (noteOnsThisBlock >= maxNoteOnsPerBlock)
        return false;

    ++noteOnsThisBlock;
    const uint8_t bytes[] = { (uint8_t) (0x90 | (channel - 1)), (uint8_t) note, (uint8_t) velocity };
    events.addEvent (bytes, 3, position);
    return true;
}

void SequencerMidiOut::noteOff (int channel, int note) noexcept
{
    const uint8_t bytes[] = { (uint8_t) (0x80 | (channel - 1)), (uint8_t) note, 0 };
    events.addEvent (bytes, 3, position);
}

void SequencerMidiOut::addPendingOff (int channel, int note, double beats) noexcept
{
    // On the export's grid of ticks, as the file has it: a note-off is never heard, and where it falls off the grid
    // (the last hits of a four-hit roll on a swung step) the file could not place it anywhere else.
    const auto tick = (double) MidiExport::ticksPerQuarter;
    beats = std::round (beats * tick) / tick;

    for (auto& off : pendingOffs)
    {
        if (off.channel == 0)
        {
            off = { beats, (int8_t) channel, (int8_t) note };
            return;
        }
    }

    noteOff (channel, note);
}
