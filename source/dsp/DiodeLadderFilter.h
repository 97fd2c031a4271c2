#pragma once

#include "dsp/DSPModule.h"
#include "dsp/HalfBandFilter.h"

#include <algorithm>
#include <array>
#include <cstddef>

// Four one-pole low-pass stages in a negative feedback loop, solved without a unit delay, with a tanh saturator
// at the ladder's input. It runs at twice the sample rate, so what the saturator adds above half the rate is
// filtered out instead of folding back. Over the upper half of the resonance range the input is driven less hard
// and the output lifted instead, so the saturator no longer chokes the loop: the top of the range rings for
// hundreds of cycles, while the loop gain stays at 3.95, under the 4 where it would sing alone.
class DiodeLadderFilter : public DSPModule
{
    double sampleRate = 44100.0;
    float cutoff = 1000.0f;  // [20, highestCutoff] Hz
    float highestCutoff = static_cast<float> (44100.0 * 0.45);
    float twiceRate = 88200.0f; // the rate the ladder runs at
    float resonance = 0.0f;  // [0, 1]
    float drive = 1.0f;      // at least 1
    std::array<float, 4> stageState {}; // integrator memories, first stage first
    float feedback = 0.0f;   // loop gain, 3.95 x resonance
    float inputGain = 1.0f;  // into the saturator, before drive
    float outputLift = 1.0f; // what the resonance asks of the output
    float outputGain = 1.0f; // the lift, less what the drive already gives
    HalfBandFilter upsampler;
    HalfBandFilter downsampler;

public:
    // The longest stretch processStretch works out in one go; longer ones are taken in pieces.
    static constexpr int maxStretch = 64;

private:
    // The per-sample numbers both steps at the doubled rate share. They depend on the cutoff and the feedback only,
    // so they are worked out a piece of coefficientsAhead samples ahead of the ladder, in loops the compiler
    // vectorises.
    static constexpr size_t coefficientsAhead = 16;
    struct Coefficients
    {
        using Row = std::array<float, maxStretch>;
        Row G, G4;           // one-pole gain of a stage and its fourth power
        Row stageMemoryGain; // 1 / (1 + g): how much of its memory a stage passes on
        Row w0, w1, w2, w3;  // weights of the memories in the saturator's input (see processPiece)
        Row memoryGain0, memoryGain1, memoryGain2, memoryGain3; // what a unit of the saturator's output adds to each
        Row feedbackOfOutput;
        Row L;               // 1 / (1 + k G^4), the share of the input the saturator sees
    };

    Coefficients scratch;

    void processPiece (const float* input, const float* cutoffHz, float* output, int numSamples) noexcept;
    void updateOutputGain() noexcept;

public:
    void prepare (double newSampleRate, int maximumBlockSize) override;
    void reset() override;

    // Set every sample by the voice's envelope, so it is inline.
    void setCutoff (float hz) noexcept { cutoff = std::max (20.0f, std::min (hz, highestCutoff)); }
    void setResonance (float amount);
    void setDrive (float factor);

    float process (float input);

    // The same as setCutoff (cutoffHz[i]) and output[i] = process (input[i]) for each i, with the resonance and
    // drive held.
    void processStretch (const float* input, const float* cutoffHz, float* output, int numSamples) noexcept;

    float getCutoff() const noexcept { return cutoff; }
    float getResonance() const noexcept { return resonance; }
    float getDrive() const noexcept { return drive; }
    float getInputGain() const noexcept { return inputGain; }
    float getOutputGain() const noexcept { return outputGain; }
    const std::array<float, 4>& getStageState() const noexcept { return stageState; }
};
