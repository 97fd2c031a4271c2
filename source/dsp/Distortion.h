#pragma once

#include "dsp/Effect.h"
#include "dsp/OnePoleSmoother.h"

#include <cstdint>

// Memoryless waveshaper with four curves, blended with the dry signal. Drive and mix glide over 10 ms, so a moved
// knob is not heard as steps at the host's block boundaries.
class Distortion : public Effect
{
    double sampleRate = 44100.0;
    OnePoleSmoother drive { 1.0f, 1.0f, 1.0f }; // at least 1
    OnePoleSmoother mix { 1.0f, 1.0f, 1.0f };   // [0, 1]
    int32_t mode = 2;   // 0 tanh, 1 hard clip, 2 exponential soft clip, 3 sine fold, anything else silent

public:
    enum Mode : int32_t { Tanh = 0, HardClip = 1, SoftClip = 2, SineFold = 3 };

    void prepare (double newSampleRate, int maximumBlockSize) override;
    void reset() override;

    void setMix (float newMix) override;
    void setDrive (float newDrive) noexcept;
    void setMode (int newMode) noexcept;

    // Drive and mix jump to their targets instead of gliding there.
    void snapSmoothing() noexcept;

    void process (juce::AudioBuffer<float>& buffer) override;

    // The curve alone, for an already driven sample.
    static float shape (float x, int mode) noexcept;

    double getSampleRate() const noexcept { return sampleRate; }
    float getDrive() const noexcept { return drive.target; }
    float getMix() const noexcept { return mix.target; }
    int getMode() const noexcept { return mode; }
};
