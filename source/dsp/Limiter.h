#pragma once

#include "dsp/Effect.h"

#include <cstdint>
#include <vector>

// Look-ahead peak limiter for the stereo master: the gain falls before a peak leaves the delay line,
// holds while the peak passes, recovers with an 80 ms release, and a final clip catches the rest.
class Limiter : public Effect
{
    double sampleRate = 44100.0;
    float threshold = 1.0f;        // ceiling of the output magnitude
    float releaseTimeMs = 80.0f;
    int32_t lookahead = 64;        // samples; set by prepare
    std::vector<float> delayLeft;  // lookahead samples after prepare; empty means pass-through
    std::vector<float> delayRight;
    int32_t writePosition = 0;     // oldest sample: read, then overwritten
    float gain = 1.0f;
    float heldGain = 1.0f;         // lowest target of the current hold
    int32_t holdCounter = 0;
    float attackCoefficient = 0.1f;
    float releaseCoefficient = 0.001f;
    int32_t silentRun = 0;         // +0 samples written into the line since the last other one, up to lookahead

    bool isAtRest() const noexcept;

public:
    void prepare (double newSampleRate, int maximumBlockSize) override;
    void reset() override;

    void setThreshold (float newThreshold) noexcept { threshold = newThreshold; }

    void process (juce::AudioBuffer<float>& buffer) override;

    // Samples the output lags the input; the processor reports it as its latency.
    int getLookahead() const noexcept { return lookahead; }
    float getThreshold() const noexcept { return threshold; }
    float getGain() const noexcept { return gain; }
    float getAttackCoefficient() const noexcept { return attackCoefficient; }
    float getReleaseCoefficient() const noexcept { return releaseCoefficient; }
};
