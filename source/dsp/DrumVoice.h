#pragma once

#include "dsp/DSPModule.h"

class DrumVoice : public DSPModule
{
public:
    virtual void trigger (float velocity) = 0;
    virtual void setTune (float semitones) = 0;
    virtual void setDecay (float amount) = 0;
    virtual void setLevel (float level) = 0;
    // The voice's own colour, 0..1; 0.5 is its basic sound. Takes effect at the next trigger.
    virtual void setTone (float amount) = 0;
    virtual float process() = 0;
    virtual bool isActive() const = 0;
};
