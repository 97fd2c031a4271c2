#pragma once

#include "DrumInstrument.h"
#include "../sequencer/PatternBank.h"
#include "../sequencer/SequencerClock.h"
#include "../sequencer/TransportInfo.h"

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

    // The one transport and the one pattern store; the editor panels request starts and stops, read the published
    // play state and edit pattern 0 through these.
    SequencerClock& getClock() noexcept { return clock; }
    PatternBank& getPatternBank() noexcept { return patternBank; }

    double getSampleRate() const noexcept { return sampleRate; }
    int getBlockSize() const noexcept { return blockSize; }

private:
    // Pushes the block's parameter values into the modules; audio side, once per host block and in prepare.
    void updateParameters() noexcept;

    // One piece of at most blockSize samples starting at sample start of the host block; the transport's position
    // is already advanced to that sample.
    void renderSubBlock (int start, int length, const TransportInfo& transport) noexcept;

    double sampleRate = 44100.0;
    int blockSize = 512;
    int limiterLookahead = 66;

    SequencerClock clock;
    PatternBank patternBank;

    // Bit i set: trigger instrument i at the next block (message thread ORs, audio thread exchanges).
    std::atomic<int32_t> pendingDrumTriggers { 0 };

    // Raw parameter values, fetched once; the parameter tree writes them, the audio thread reads.
    std::atomic<float>* bpmParameter = nullptr;
    std::atomic<float>* swingParameter = nullptr;
};
