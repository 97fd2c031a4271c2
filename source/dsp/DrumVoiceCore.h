#pragma once

#include "dsp/DrumSynthesis.h"
#include "dsp/DrumVoice.h"

// The rate, the decay and level settings and the sounding flag that every drum voice keeps.
class DrumVoiceCore : public DrumVoice
{
public:
    void prepare (double newSampleRate, int) override
    {
        sampleRate = newSampleRate;
        reset();
    }

    void setDecay (float amount) override { decay = clampDrumDecay (amount); }
    void setLevel (float newLevel) override { level = newLevel; }
    void setTone (float amount) override { tone = amount >= 1.0f ? 1.0f : (amount > 0.0f ? amount : 0.0f); }
    bool isActive() const override { return active; }

protected:
    double sampleRate = 44100.0;
    float decay = 0.5f;
    float level = 1.0f;
    float tone = 0.5f;
    bool active = false;
};
