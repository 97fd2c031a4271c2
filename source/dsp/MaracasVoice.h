#pragma once

#include "dsp/DecayingDrumVoice.h"
#include "dsp/DrumNoise.h"

// A very short burst of noise through a first-order high-pass.
class MaracasVoice final : public DecayingDrumVoice
{
public:
    static constexpr std::uint32_t noiseSeed = 789;

    // The high-pass keeps its last input, so the first sample of the next hit still differences against it.
    void reset() override
    {
        DecayingDrumVoice::reset();
        highPassOutput = 0.0f;
    }

    void trigger (float velocity) override
    {
        start (velocity, (decay * 0.03f) * static_cast<float> (sampleRate));
        updateHighPass();
    }

    void setTune (float semitones) override
    {
        cutoff = 5000.0f * tuningCache (semitones, drumTuningRatio);
        updateHighPass();
    }

    float process() override
    {
        if (! active)
            return 0.0f;

        const auto n = noise.next();
        const auto y = alpha * ((n + highPassOutput) - previousInput);
        amplitude *= amplitudeMultiplier;
        previousInput = n;
        highPassOutput = y;
        const auto out = y * amplitude;
        stopIfSilent();
        return out;
    }

private:
    // The high-pass coefficient follows the tuning and the rate; worked out per hit and tuning, not per sample.
    void updateHighPass()
    {
        const auto rc = 1.0f / (cutoff * 6.2831855f);
        const auto dt = 1.0f / static_cast<float> (sampleRate);
        alpha = rc / (dt + rc);
    }

    float cutoff = 5000.0f;
    float alpha = 0.0f;
    float highPassOutput = 0.0f;
    float previousInput = 0.0f;
    DrumNoise noise { noiseSeed };
};
