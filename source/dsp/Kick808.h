/*
 * Each trigger restarts the phase at zero, sets the sweep to full and works out two per-sample
 * multipliers from the rate; process shrinks the sweep and the amplitude by them, moves the phase
 * on at the swept pitch and saturates the sine, until the amplitude falls under the silence
 * threshold.
 */
#pragma once

#include "DrumSynthesis.h"
#include "DrumVoice.h"

// A sine whose pitch falls from 250 Hz above its resting pitch, into a soft saturator.
class Kick808 : public DrumVoice
{
    double sampleRate = 44100.0;
    double phase = 0.0;
    float baseFrequency = 50.0f;
    float amplitude = 0.0f;
    float pitchEnvelope = 0.0f;
    float amplitudeMultiplier = 0.999f;
    float pitchMultiplier = 0.999f;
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
        pitchEnvelope = 0.0f;
        active = false;
    }

    void trigger (float velocity) override
    {
        const auto sr = static_cast<float> (sampleRate);
        amplitude = velocity * level;
        phase = 0.0;
        pitchEnvelope = 1.0f;
        active = true;
        // At decay 0.5 and 44.1 kHz that is 26460 samples, 0.6 s, to fall to 1%.
        amplitudeMultiplier = drumDecayMultiplier ((decay * 1.2f) * sr);
        pitchMultiplier = std::exp (-4.6f / (sr * 0.04f)); // the sweep is down to 1% after 40 ms
    }

    void setTune (float semitones) override { baseFrequency = 50.0f * drumTuningRatio (semitones); }
    void setDecay (float amount) override { decay = clampDrumDecay (amount); }
    void setLevel (float newLevel) override { level = newLevel; }

    float process() override
    {
        if (! active)
            return 0.0f;

        pitchEnvelope *= pitchMultiplier;
        // The sweep shrinks before it is used, so even the first sample is just under 300 Hz at
        // zero tuning.
        advanceDrumPhase (phase, baseFrequency + pitchEnvelope * 250.0f, sampleRate);
        amplitude *= amplitudeMultiplier;
        // tanh keeps the output under 1 in magnitude, whatever the velocity or level.
        const auto out = std::tanh (drumSine (phase) * amplitude * 1.5f);

        if (amplitude < drumSilenceThreshold)
        {
            active = false;
            amplitude = 0.0f;
        }

        return out;
    }

    bool isActive() const override { return active; }
};
