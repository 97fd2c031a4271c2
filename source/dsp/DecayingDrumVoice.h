#pragma once

#include "dsp/DrumVoiceCore.h"

// A voice with a single amplitude that falls by a fixed factor each sample and ends the hit once it is inaudible.
class DecayingDrumVoice : public DrumVoiceCore
{
public:
    void reset() override
    {
        amplitude = 0.0f;
        active = false;
    }

protected:
    float amplitude = 0.0f;
    float amplitudeMultiplier = 0.0f;
    DrumSettingCache tuningCache;

private:
    DrumSettingCache decayCache;

protected:

    // The amplitude reaches 1% after decaySamples.
    void start (float velocity, float decaySamples)
    {
        amplitude = velocity * level;
        active = true;
        amplitudeMultiplier = decayCache (decaySamples, drumDecayMultiplier);
    }

    // Call after the sample is taken: the last audible sample still carries its amplitude.
    void stopIfSilent()
    {
        if (amplitude < drumSilenceThreshold)
        {
            active = false;
            amplitude = 0.0f;
        }
    }
};
