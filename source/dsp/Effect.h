#pragma once

#include "DSPModule.h"

#include <juce_audio_basics/juce_audio_basics.h>

class Effect : public DSPModule
{
public:
    virtual void setMix (float mix) = 0;

    // Processes the buffer in place.
    virtual void process (juce::AudioBuffer<float>& buffer) = 0;
};
