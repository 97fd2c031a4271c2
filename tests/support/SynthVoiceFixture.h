#pragma once

#include "dsp/SynthVoice.h"
#include "engine/OndrelProcessor.h"

#include <gtest/gtest.h>

#include <vector>

// A synth voice on the instrument's own parameter tree, prepared the way the engine prepares it.
struct SynthVoiceFixture
{
    explicit SynthVoiceFixture (double sampleRate = 44100.0) { voice.prepare (sampleRate, 512); }

    // Sets a parameter in its own units and pushes it into the voice, as the engine does at a block start.
    void set (const char* id, float value)
    {
        auto* p = processor.parameters.getParameter (id);
        if (p == nullptr)
        {
            ADD_FAILURE() << "no parameter " << id;
            return;
        }
        p->setValueNotifyingHost (p->convertTo0to1 (value));
        voice.updateParameters();
    }

    float raw (const char* id) { return processor.parameters.getRawParameterValue (id)->load(); }

    std::vector<float> render (int numSamples, const juce::MidiBuffer& midi = {}, int startSample = 0)
    {
        std::vector<float> out ((size_t) numSamples, 0.0f);
        voice.render (out.data(), numSamples, midi, startSample);
        return out;
    }

    OndrelProcessor processor;
    SynthVoice voice { processor.parameters };
};
