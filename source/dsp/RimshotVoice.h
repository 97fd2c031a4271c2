#pragma once

#include "dsp/ToneAndNoiseDrum.h"

// A short sine click with a 5 ms burst of raw noise on top.
class RimshotVoice final : public ToneAndNoiseDrum
{
public:
    static constexpr std::uint32_t noiseSeed = 456;

    RimshotVoice() : ToneAndNoiseDrum (400.0f, noiseSeed) {}

    void trigger (float velocity) override
    {
        const auto sr = static_cast<float> (sampleRate);
        start (velocity, (decay * 0.1f) * sr, sr * 0.005f); // the click's noise lasts 5 ms whatever the decay
    }

    float process() override
    {
        float out;
        render (&out, 1);
        return out;
    }

    int render (float* out, int numSamples)
    {
        return renderWith (out, numSamples, 0.6f, [this] (float n) { return n * noiseAmplitude * 0.4f; });
    }
};
