#pragma once

#include "dsp/ToneAndNoiseDrum.h"

// A short sine click with a 5 ms burst of raw noise on top. At the top of its tone the body stays, 10 dB down, under a
// louder tick.
class RimshotVoice final : public ToneAndNoiseDrum
{
public:
    static constexpr std::uint32_t noiseSeed = 456;

    RimshotVoice() : ToneAndNoiseDrum (400.0f, noiseSeed) {}

    void trigger (float velocity) override
    {
        const auto sr = static_cast<float> (sampleRate);
        const auto toneSamples = (decay * 0.1f) * sr;
        const auto noiseSamples = sr * 0.005f; // the click's noise lasts 5 ms whatever the decay
        // Energy of the noise (a third, times 0.4 squared) over the sine's (a half, times 0.6 squared), each over its
        // own length; the noise is scaled so that its power per hertz is the same at every rate.
        start (velocity, toneSamples, noiseSamples, (0.16f / 3.0f) * noiseSamples / (0.18f * toneSamples), 0.32f);
        noiseScale = drumNoiseScale (sampleRate);
    }

    float process() override
    {
        float out;
        render (&out, 1);
        return out;
    }

    int render (float* out, int numSamples)
    {
        return renderWith (out, numSamples, 0.6f, [this] (float n) { return (n * noiseScale) * noiseAmplitude * 0.4f; });
    }

private:
    float noiseScale = 1.0f;
};
