#pragma once

#include "dsp/DSPModule.h"

#include <cstdint>

// Saw, sine, pulse and square with their edges smoothed by a two-sample polynomial step residual.
class PolyBLEPOscillator : public DSPModule
{
    double sampleRate = 44100.0;
    double phase = 0.0;          // [0, 1)
    double phaseIncrement = 0.0; // cycles per sample; double so long notes keep their pitch
    float frequency = 440.0f;
    float pulseWidth = 0.5f;     // [0.01, 0.99]
    int32_t waveform = 0;        // 0 saw, 1 sine, 2 pulse, 3 square, anything else silence

public:
    enum Waveform : int32_t { Saw = 0, Sine = 1, Pulse = 2, Square = 3 };

    void prepare (double newSampleRate, int maximumBlockSize) override;
    void reset() override;

    void setFrequency (float hz);
    void setPulseWidth (float width);
    void setWaveform (int index);

    float process();
    void resetPhase();

    // Residual of a unit step at phase t for increment dt; -1 just after the edge, towards +1 just before it.
    static float polyBlep (float t, float dt) noexcept;

    double getPhase() const noexcept { return phase; }
    double getPhaseIncrement() const noexcept { return phaseIncrement; }
    float getFrequency() const noexcept { return frequency; }
    float getPulseWidth() const noexcept { return pulseWidth; }
    int getWaveform() const noexcept { return waveform; }
};
