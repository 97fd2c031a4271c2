#pragma once

#include "dsp/SweptSineDrum.h"

// A sine with a short downward sweep of 100 Hz; three instances at different pitches make the toms.
class TomVoice final : public SweptSineDrum
{
public:
    explicit TomVoice (float baseFrequencyHz)
        : SweptSineDrum ({ .restingHz = baseFrequencyHz, .decaySeconds = 0.5f, .sweepHz = 100.0f, .sweepSeconds = 0.02f })
    {
    }
};
