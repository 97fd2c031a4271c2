#pragma once

#include "dsp/DrumVoiceCore.h"

// A voice with a single amplitude that falls by a fixed factor each sample and ends the hit once it is 96 dB under
// where it started.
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

    // The amplitude reaches 1% after decaySamples. toneGain keeps the hit's level where the tone control moves it.
    void start (float velocity, float decaySamples, float toneGain = 1.0f)
    {
        amplitude = velocity * level * toneGain;
        startHit (amplitude);
        active = true;
        amplitudeMultiplier = decayCache (decaySamples, drumDecayMultiplier);
    }

    // Call after the sample is taken: the last audible sample still carries its amplitude.
    void stopIfSilent()
    {
        if (amplitude < silence)
        {
            active = false;
            amplitude = 0.0f;
        }
    }
};
