#include "dsp/PolyBLEPOscillator.h"

#include <algorithm>

void PolyBLEPOscillator::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    phaseIncrement = static_cast<double> (frequency) / sampleRate;
    incrementFrequency = frequency;
    reset();
}

void PolyBLEPOscillator::reset()
{
    phase = 0.0;
    shapeWaveform = waveform;
    shapeWidth = pulseWidth;
    // As if the wave had rested on its first value: the first note starts without a jump.
    steps.reset (naiveSample (waveform, pulseWidth, 0.0));
}

void PolyBLEPOscillator::setPulseWidth (float width) { pulseWidth = std::clamp (width, 0.01f, 0.99f); }

void PolyBLEPOscillator::setWaveform (int index) { waveform = index; }

void PolyBLEPOscillator::resetPhase() { reset(); }
