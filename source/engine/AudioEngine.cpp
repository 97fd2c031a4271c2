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
