#pragma once

#include "dsp/SweptSineDrum.h"

// A short, high sine ping. A sweep of 0 Hz leaves the pitch exactly where it was tuned.
class ClavesVoice final : public SweptSineDrum
{
public:
    ClavesVoice()
        : SweptSineDrum ({ .restingHz = 2500.0f, .decaySeconds = 0.05f, .sweepHz = 0.0f, .sweepSeconds = 0.01f })
    {
    }
};
