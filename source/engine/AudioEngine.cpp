#include "AudioEngine.h"

AudioEngine::AudioEngine (juce::AudioProcessorValueTreeState&) {}

void AudioEngine::prepare (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate;
    blockSize = juce::jmax (1, maximumBlockSize);
    limiterLookahead = juce::jmax (1, (int) (sampleRate * 0.0015));
}

void AudioEngine::reset() {}

void AudioEngine::render (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&, const TransportInfo&)
{
    if (! buffer.hasBeenCleared())
        buffer.clear();
}

void AudioEngine::triggerDrumPreview (DrumInstrument instrument) noexcept
{
    const auto value = static_cast<int32_t> (instrument);
    if (value >= 0 && value < numDrumInstruments)
        pendingDrumTriggers.fetch_or (int32_t { 1 } << value);
}
