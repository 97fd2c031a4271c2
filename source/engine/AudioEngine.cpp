#include "AudioEngine.h"

#include "../sequencer/DemoPatterns.h"

static_assert (DrumPattern::numRows == numDrumRows, "every drum pattern row belongs to one drum instrument");

AudioEngine::AudioEngine (juce::AudioProcessorValueTreeState& parameters)
    : bpmParameter (parameters.getRawParameterValue ("bpm")),
      swingParameter (parameters.getRawParameterValue ("swing"))
{
    jassert (bpmParameter != nullptr && swingParameter != nullptr);
    loadDemoPatterns (patternBank);
}

void AudioEngine::prepare (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate;
    blockSize = juce::jmax (1, maximumBlockSize);
    limiterLookahead = juce::jmax (1, (int) (sampleRate * 0.0015));

    updateParameters();
    clock.prepare (sampleRate);
}

void AudioEngine::reset() {}

void AudioEngine::updateParameters() noexcept
{
    clock.tempo = juce::jlimit (20.0, 400.0, (double) bpmParameter->load());
    clock.swing = juce::jlimit (0.5f, 0.75f, swingParameter->load() / 100.0f);
}

void AudioEngine::render (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&, const TransportInfo& transport)
{
    const int numSamples = buffer.getNumSamples();

    if (! buffer.hasBeenCleared())
        buffer.clear();

    if (buffer.getNumChannels() < 2 || numSamples == 0)
        return;

    updateParameters();

    // Blocks longer than prepared are played in pieces, each seeing the host position at its own first sample.
    for (int start = 0; start < numSamples; start += blockSize)
    {
        auto subTransport = transport;
        subTransport.ppqPosition += start * transport.hostBpm / (sampleRate * 60.0);
        renderSubBlock (start, juce::jmin (blockSize, numSamples - start), subTransport);
    }
}

void AudioEngine::renderSubBlock (int start, int length, const TransportInfo& transport) noexcept
{
    juce::ignoreUnused (start);
    clock.process (length, transport);
}

void AudioEngine::triggerDrumPreview (DrumInstrument instrument) noexcept
{
    const auto value = static_cast<int32_t> (instrument);
    if (value >= 0 && value < numDrumInstruments)
        pendingDrumTriggers.fetch_or (int32_t { 1 } << value);
}
