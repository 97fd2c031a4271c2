#pragma once

#include "dsp/BandLimitedSteps.h"
#include "dsp/DSPModule.h"

#include <cstdint>

// Saw, sine, pulse and square. Every edge is smoothed by a band-limited step placed at its exact position between
// samples (see BandLimitedSteps), so nothing above half the rate folds back; the output lags the phase by
// BandLimitedSteps::latency samples.
class PolyBLEPOscillator : public DSPModule
{
    double sampleRate = 44100.0;
    double phase = 0.0;          // [0, 1)
    double phaseIncrement = 0.0; // cycles per sample; double so long notes keep their pitch
    float frequency = 440.0f;
    float incrementFrequency = 0.0f; // the frequency phaseIncrement was worked out for
    float pulseWidth = 0.5f;     // [0.01, 0.99]
    int32_t waveform = 0;        // 0 saw, 1 sine, 2 pulse, 3 square, anything else silence
    BandLimitedSteps steps;
    int32_t shapeWaveform = 0;   // waveform and width of the sample taken last, to catch a jump when they change
    float shapeWidth = 0.5f;

public:
    enum Waveform : int32_t { Saw = 0, Sine = 1, Pulse = 2, Square = 3 };

    PolyBLEPOscillator() { reset(); }

    void prepare (double newSampleRate, int maximumBlockSize) override;
    void reset() override;

    void setFrequency (float hz);
    void setPulseWidth (float width);
    void setWaveform (int index);

    float process();
    void resetPhase();

    // The waveform before band-limiting, at a phase in cycles, [0, 1).
    static float naiveSample (int waveform, float pulseWidth, double phase) noexcept;

    static constexpr int latency = BandLimitedSteps::latency;

    double getPhase() const noexcept { return phase; }
    double getPhaseIncrement() const noexcept { return phaseIncrement; }
    float getFrequency() const noexcept { return frequency; }
    float getPulseWidth() const noexcept { return pulseWidth; }
    int getWaveform() const noexcept { return waveform; }
};
