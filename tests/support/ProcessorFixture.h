#pragma once

#include "engine/OndrelProcessor.h"
#include "JuceStringPrinting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

// Picks one parameter out of the typed set, so that a table of cases can name parameters before there is a
// processor to take them from; a misspelt name does not compile.
using ParameterPick = juce::RangedAudioParameter& (*) (const ParameterReferences&);
#define PARAMETER(member) static_cast<ParameterPick> ([] (const ParameterReferences& p) -> juce::RangedAudioParameter& { return p.member; })

// The value the processor's parameter tree holds for a parameter, as the engine reads it.
inline float rawValue (OndrelProcessor& processor, const juce::RangedAudioParameter& parameter)
{
    return ParameterReferences::valueIn (processor.parameters, parameter).load();
}

// Samples of a block that are not finite or pass full scale: what no render may ever contain.
inline int countBadSamples (const juce::AudioBuffer<float>& buffer)
{
    int bad = 0;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (const auto s = buffer.getSample (c, i); ! std::isfinite (s) || std::abs (s) > 1.0f)
                ++bad;
    return bad;
}

// A processor prepared at a given rate and block size, the way a host would.
struct PreparedProcessor
{
    explicit PreparedProcessor (double sampleRate = 44100.0, int blockSize = 512)
    {
        processor->setPlayConfigDetails (0, 2, sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);
    }

    ~PreparedProcessor() { processor->releaseResources(); }

    // Sets a parameter in its own units, as the editor or a host would.
    static void setParameter (juce::RangedAudioParameter& parameter, float value)
    {
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
    }

    std::unique_ptr<OndrelProcessor> processor = std::make_unique<OndrelProcessor>();
    const ParameterReferences& params = processor->parameterRefs;
};
