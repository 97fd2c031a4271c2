#pragma once

#include "DrumSynthesis.h"
#include "DrumVoice.h"

// A very short burst of noise through a first-order high-pass.
class Maracas808 : public DrumVoice
{
public:
    static constexpr std::uint32_t noiseSeed = 789;

private:
    double sampleRate = 44100.0;
    float amplitude = 0.0f;
    float amplitudeMultiplier = 0.0f;
    float cutoff = 5000.0f;
    float highPassOutput = 0.0f;
    float previousInput = 0.0f;
    float decay = 0.5f;
    float level = 1.0f;
    bool active = false;
    std::mt19937 noise { noiseSeed };
    float noiseMinimum = -1.0f;
    float noiseMaximum = 1.0f;

public:
    // The noise generator is seeded once, at construction: neither prepare nor reset restarts its sequence.
    void prepare (double newSampleRate, int) override
    {
        sampleRate = newSampleRate;
        reset();
    }

    // The high-pass keeps its last input, so the first sample of the next hit still differences against it.
    void reset() override
    {
        amplitude = 0.0f;
        highPassOutput = 0.0f;
        active = false;
    }

    void trigger (float velocity) override
    {
        amplitude = velocity * level;
        active = true;
        amplitudeMultiplier = drumDecayMultiplier ((decay * 0.03f) * static_cast<float> (sampleRate));
    }

    void setTune (float semitones) override { cutoff = 5000.0f * drumTuningRatio (semitones); }
    void setDecay (float amount) override { decay = clampDrumDecay (amount); }
    void setLevel (float newLevel) override { level = newLevel; }

    float process() override
    {
        if (! active)
            return 0.0f;

        const auto n = drawDrumNoise (noise, noiseMinimum, noiseMaximum);
        const auto rc = 1.0f / (cutoff * 6.2831855f);
        const auto dt = 1.0f / static_cast<float> (sampleRate);
        const auto alpha = rc / (dt + rc);
        const auto y = alpha * ((n + highPassOutput) - previousInput);
        amplitude *= amplitudeMultiplier;
        previousInput = n;
        highPassOutput = y;
        const auto gain = amplitude;

        if (amplitude < drumSilenceThreshold)
        {
            active = false;
            amplitude = 0.0f;
        }

        return y * gain;
    }

    bool isActive() const override { return active; }
};
