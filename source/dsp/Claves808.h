/*
 * Plays a sine whose amplitude starts at velocity times level and falls by a fixed factor each
 * sample, then stops once it drops under the shared silence threshold. The decay setting fixes
 * that factor on each hit. prepare stores the rate and resets. trigger restarts the phase at zero,
 * so every hit begins alike.
 */
#pragma once

#include "DrumSynthesis.h"
#include "DrumVoice.h"

// A short, high sine ping.
class Claves808 : public DrumVoice
{
    double sampleRate = 44100.0;
    double phase = 0.0;
    float frequency = 2500.0f;
    float amplitude = 0.0f;
    float amplitudeMultiplier = 0.99f;
    float decay = 0.5f;
    float level = 1.0f;
    bool active = false;

public:
    void prepare (double newSampleRate, int) override
    {
        sampleRate = newSampleRate;
        reset();
    }

    void reset() override
    {
        phase = 0.0;
        amplitude = 0.0f;
        active = false;
    }

    void trigger (float velocity) override
    {
        amplitude = velocity * level;
        phase = 0.0;
        active = true;
        // The decay setting times 0.05 s, in samples: a decay of 0.5 at 44.1 kHz gives 0.025 s, or
        // 1102.5 samples.
        amplitudeMultiplier = drumDecayMultiplier ((decay * 0.05f) * static_cast<float> (sampleRate));
    }

    void setTune (float semitones) override { frequency = 2500.0f * drumTuningRatio (semitones); }
    void setDecay (float amount) override { decay = clampDrumDecay (amount); }
    void setLevel (float newLevel) override { level = newLevel; }

    float process() override
    {
        if (! active)
            return 0.0f;

        advanceDrumPhase (phase, frequency, sampleRate);
        amplitude *= amplitudeMultiplier;
        const auto out = drumSine (phase) * amplitude;

        if (amplitude < drumSilenceThreshold)
        {
            active = false;
            amplitude = 0.0f;
        }

        return out;
    }

    bool isActive() const override { return active; }
};
