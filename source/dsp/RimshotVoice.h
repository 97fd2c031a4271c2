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
        if (! active)
            return 0.0f;

        const auto n = advance();
        const auto out = drumSine (phase) * toneAmplitude * 0.6f + n * noiseAmplitude * 0.4f;
        stopIfSilent();
        return out;
    }
};
