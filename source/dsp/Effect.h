#pragma once

#include "dsp/DSPModule.h"

#include <juce_audio_basics/juce_audio_basics.h>

class Effect : public DSPModule
{
public:
    // Wet share of the output; an effect without a dry path (the limiter) ignores it.
    virtual void setMix (float) {}

    // Processes the buffer in place.
    virtual void process (juce::AudioBuffer<float>& buffer) = 0;
};
