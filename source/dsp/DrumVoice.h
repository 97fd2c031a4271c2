#pragma once

#include "dsp/DSPModule.h"

class DrumVoice : public DSPModule
{
public:
    virtual void trigger (float velocity) = 0;
    virtual void setTune (float semitones) = 0;
    virtual void setDecay (float amount) = 0;
    virtual void setLevel (float level) = 0;
    virtual float process() = 0;
    virtual bool isActive() const = 0;
};
