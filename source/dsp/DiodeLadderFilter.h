#pragma once

#include "dsp/DSPModule.h"

#include <array>

// Four one-pole low-pass stages in a negative feedback loop, solved without a unit delay, with a tanh saturator
// at the ladder's input. Full resonance keeps the loop gain at 3.95, just under the 4 where it would sing alone.
class DiodeLadderFilter : public DSPModule
{
    double sampleRate = 44100.0;
    float cutoff = 1000.0f;  // [20, 0.45 x sample rate] Hz
    float resonance = 0.0f;  // [0, 1]
    float drive = 1.0f;      // at least 1
    std::array<float, 4> stageState {}; // integrator memories, first stage first

public:
    void prepare (double newSampleRate, int maximumBlockSize) override;
    void reset() override;

    void setCutoff (float hz);
    void setResonance (float amount);
    void setDrive (float factor);

    float process (float input);

    float getCutoff() const noexcept { return cutoff; }
    float getResonance() const noexcept { return resonance; }
    float getDrive() const noexcept { return drive; }
    const std::array<float, 4>& getStageState() const noexcept { return stageState; }
};
