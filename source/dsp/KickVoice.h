#pragma once

#include "dsp/RationalTanh.h"
#include "dsp/SweptSineDrum.h"

// A sine whose pitch falls from 250 Hz above its resting pitch, into a soft saturator. The velocity drives the
// saturator; the voice's LEVEL is a plain gain after it, so that turning a kick up makes it louder, not flatter.
class KickVoice final : public SweptSineDrum
{
public:
    void setLevel (float newLevel) override { outputLevel = newLevel; }

    KickVoice()
        : SweptSineDrum ({ .restingHz = 50.0f, .decaySeconds = 1.2f, .sweepHz = 250.0f, .sweepSeconds = 0.04f })
    {
    }

    float process() override
    {
        float out;
        render (&out, 1);
        return out;
    }

    // A hit fading out under a new one is summed before the saturator, so the two never pass full scale.
    int render (float* out, int numSamples)
    {
        const auto sounding = SweptSineDrum::render (out, numSamples);
        for (int i = 0; i < sounding; ++i)
            out[i] = rationalTanh (out[i] * 1.5f) * outputLevel;
        return sounding;
    }

private:
    float outputLevel = 1.0f;
};
