#include "engine/MidiSchedule.h"

#include <algorithm>
#include <cmath>

MidiSchedule::MidiSchedule (const juce::MidiFile& file, double sampleRate)
{
    auto timed = file;
    timed.convertTimestampTicksToSeconds();

    std::vector<juce::MidiMessage> messages;
    for (int t = 0; t < timed.getNumTracks(); ++t)
        for (const auto* holder : *timed.getTrack (t))
            if (holder->message.getChannel() > 0) // tempo, meta and system events are not played
                messages.push_back (holder->message);

    // Stable, so events at one time keep their order within a track (note-offs before note-ons).
    std::stable_sort (messages.begin(), messages.end(), [] (const auto& a, const auto& b)
                      { return a.getTimeStamp() < b.getTimeStamp(); });

    // An event plays on the first sample at or after its time, as the sequencer's steps do, so a sequence saved as
    // MIDI plays back on the very samples it was sequenced on. The allowance is the clock's own.
    events.reserve (messages.size());
    for (const auto& m : messages)
        events.push_back ({ (juce::int64) std::ceil (std::max (0.0, m.getTimeStamp()) * sampleRate - 0.0001), m });
}

std::optional<MidiSchedule> MidiSchedule::load (const juce::File& file, double sampleRate)
{
    juce::FileInputStream stream (file);
    if (! stream.openedOk())
        return std::nullopt;

    juce::MidiFile midiFile;
    if (! midiFile.readFrom (stream))
        return std::nullopt;

    return MidiSchedule (midiFile, sampleRate);
}

juce::int64 MidiSchedule::getLengthInSamples() const noexcept
{
    return events.empty() ? 0 : events.back().sample + 1;
}

void MidiSchedule::addEventsForBlock (juce::int64 blockStart, int numSamples, juce::MidiBuffer& out)
{
    const auto blockEnd = blockStart + numSamples;

    while (nextEvent < events.size() && events[nextEvent].sample < blockStart)
        ++nextEvent;

    for (; nextEvent < events.size() && events[nextEvent].sample < blockEnd; ++nextEvent)
    {
        const auto& [sample, message] = events[nextEvent];
        auto& held = heldNotes[(size_t) message.getChannel() - 1];

        if (message.isNoteOn())
            held.set ((size_t) message.getNoteNumber());
        else if (message.isNoteOff())
            held.reset ((size_t) message.getNoteNumber());

        out.addEvent (message, (int) (sample - blockStart));
    }
}

void MidiSchedule::releaseHeldNotes (juce::MidiBuffer& out, int samplePosition)
{
    for (size_t channel = 0; channel < heldNotes.size(); ++channel)
    {
        for (size_t note = 0; note < 128; ++note)
            if (heldNotes[channel][note])
                out.addEvent (juce::MidiMessage::noteOff ((int) channel + 1, (int) note), samplePosition);

        heldNotes[channel].reset();
    }
}
