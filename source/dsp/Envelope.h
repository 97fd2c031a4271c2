/*
 * Interface of a per-sample envelope module, driven by noteOn and noteOff.
 */
#pragma once

#include "dsp/DSPModule.h"

class Envelope : public DSPModule
{
public:
    virtual void noteOn() = 0;
    virtual void noteOff() = 0;
    virtual float process() = 0;
    virtual bool isActive() const = 0;
};
