#pragma once

#include "DrumInstrument.h"
#include "TransportInfo.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// Everything that sounds. Owned by the processor; prepare, reset and render run on the audio side.
class AudioEngine
{
public:
    explicit AudioEngine (juce::AudioProcessorValueTreeState& parameters);

    void prepare (double newSampleRate, int maximumBlockSize);
    void reset();
    void render (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, const TransportInfo& transport);

    // Look-ahead of the master limiter in samples; valid after prepare.
    int getLimiterLookahead() const noexcept { return limiterLookahead; }

    // Message thread: play the instrument once at the start of the next block.
    void triggerDrumPreview (DrumInstrument instrument) noexcept;

    double getSampleRate() const noexcept { return sampleRate; }
    int getBlockSize() const noexcept { return blockSize; }

private:
    double sampleRate = 44100.0;
    int blockSize = 512;
    int limiterLookahead = 66;

    // Bit i set: trigger instrument i at the next block (message thread ORs, audio thread exchanges).
    std::atomic<int32_t> pendingDrumTriggers { 0 };
};
