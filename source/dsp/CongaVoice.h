#pragma once

#include "dsp/SweptSineDrum.h"

// A sine with a very short downward sweep of 50 Hz; three instances at different pitches make the congas.
class CongaVoice final : public SweptSineDrum
{
public:
    explicit CongaVoice (float baseFrequencyHz)
        : SweptSineDrum ({ .restingHz = baseFrequencyHz, .decaySeconds = 0.3f, .sweepHz = 50.0f, .sweepSeconds = 0.01f })
    {
    }
};
