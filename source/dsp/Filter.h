/*
 * Interface of a per-sample filter with cutoff in hertz, resonance and drive settings.
 */
#pragma once

#include "DSPModule.h"

class Filter : public DSPModule
{
public:
    virtual void setCutoff (float hz) = 0;
    virtual void setResonance (float amount) = 0;
    virtual void setDrive (float factor) = 0;
    virtual float process (float input) = 0;
};
