#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <bitset>
#include <optional>
#include <vector>

// The channel events of a Standard MIDI File placed on the sample grid of a render, handed out block by block.
// The engine splits drums (channel 10) from synth itself, so every channel event is passed on unchanged.
class MidiSchedule
{
public:
    MidiSchedule() = default;

    // Times come from the file's own tempo map.
    MidiSchedule (const juce::MidiFile& file, double sampleRate);

    // Nothing when the file cannot be read as a Standard MIDI File.
    static std::optional<MidiSchedule> load (const juce::File& file, double sampleRate);

    // The sample just after the last event: how long the file plays.
    juce::int64 getLengthInSamples() const noexcept;

    // Adds every event in [blockStart, blockStart + numSamples) to out, at its position inside the block.
    // Blocks must follow one another; events before blockStart that were never handed out are dropped.
    void addEventsForBlock (juce::int64 blockStart, int numSamples, juce::MidiBuffer& out);

    // Note-offs, at samplePosition, for every note whose note-on was handed out and whose note-off was not;
    // used when the render stops taking events so no MIDI note hangs through the tail.
    void releaseHeldNotes (juce::MidiBuffer& out, int samplePosition);

private:
    struct TimedEvent
    {
        juce::int64 sample;
        juce::MidiMessage message;
    };

    std::vector<TimedEvent> events;
    size_t nextEvent = 0;
    std::array<std::bitset<128>, 16> heldNotes {};
};
