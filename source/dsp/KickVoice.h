#pragma once

#include "dsp/SweptSineDrum.h"

// A sine whose pitch falls from 250 Hz above its resting pitch, into a soft saturator.
class KickVoice final : public SweptSineDrum
{
public:
    KickVoice()
        : SweptSineDrum ({ .restingHz = 50.0f, .decaySeconds = 1.2f, .sweepHz = 250.0f, .sweepSeconds = 0.04f })
    {
    }

    float process() override
    {
        if (! active)
            return 0.0f;

        return std::tanh (SweptSineDrum::process() * 1.5f);
    }
};
