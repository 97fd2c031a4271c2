#pragma once

#include "dsp/SynthVoice.h"

#include <vector>

// A synth voice on the instrument's default settings, prepared the way the engine prepares it.
struct SynthVoiceFixture
{
    using Settings = SynthVoice::Settings;

    explicit SynthVoiceFixture (double sampleRate = 44100.0)
    {
        voice.setSettings (settings);
        voice.prepare (sampleRate, 512);
    }

    // Changes one setting and hands the voice its settings, as the engine does at a block start.
    template <typename Value>
    void set (Value Settings::*field, Value value)
    {
        settings.*field = value;
        voice.setSettings (settings);
    }

    std::vector<float> render (int numSamples, const juce::MidiBuffer& midi = {}, int startSample = 0)
    {
        std::vector<float> out ((size_t) numSamples, 0.0f);
        voice.render (out.data(), numSamples, midi, startSample);
        return out;
    }

    Settings settings;
    SynthVoice voice;
};
