#pragma once

#include "engine/OndrelProcessor.h"
#include "JuceStringPrinting.h"

#include <gtest/gtest.h>

#include <memory>

// A processor prepared at a given rate and block size, the way a host would.
struct PreparedProcessor
{
    explicit PreparedProcessor (double sampleRate = 44100.0, int blockSize = 512)
    {
        processor->setPlayConfigDetails (0, 2, sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);
    }

    ~PreparedProcessor() { processor->releaseResources(); }

    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        auto* p = processor->parameters.getParameter (id);
        if (p == nullptr)
            ADD_FAILURE() << "no parameter " << id;
        return *p;
    }

    // Sets a parameter in its own units, as the editor or a host would.
    void setParameter (const juce::String& id, float value)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }

    std::unique_ptr<OndrelProcessor> processor = std::make_unique<OndrelProcessor>();
};
