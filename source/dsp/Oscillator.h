/*
 * Abstract oscillator on DSPModule: setters take a frequency in hertz, a pulse width and a
 * waveform index, and process returns one sample per call.
 */
#pragma once

#include "DSPModule.h"

class Oscillator : public DSPModule
{
public:
    virtual void setFrequency (float hz) = 0;
    virtual void setPulseWidth (float width) = 0;
    virtual void setWaveform (int index) = 0;
    virtual float process() = 0;
    virtual void resetPhase() = 0;
};
