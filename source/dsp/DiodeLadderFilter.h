#pragma once

#include "dsp/DSPModule.h"
#include "dsp/HalfBandFilter.h"
#include "dsp/RationalTan.h"
#include "dsp/RationalTanh.h"

#include <algorithm>
#include <array>
#include <cstddef>

// Four one-pole low-pass stages in a negative feedback loop, solved without a unit delay, with a tanh saturator
// at the ladder's input. It runs at twice the sample rate, so what the saturator adds above half the rate is
// filtered out instead of folding back. Over the upper half of the resonance range the input is driven less hard
// and the output lifted instead, so the saturator no longer chokes the loop: the top of the range rings for
// hundreds of cycles, while the loop gain stays at 3.95, under the 4 where it would sing alone. Hundreds of cycles
// are seconds at a bass cutoff, a drone under the next notes: below about 200 Hz the loop gain is held down so that
// the ring dies away 60 dB within about 0.95 s (see ringCycles).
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

public:
    // Cycles of the cutoff the full-resonance ring takes to fall by 60 dB, at most: 0.95 s worth below 190 Hz,
    // rising with the square of the cutoff above it, so that from about 240 Hz on the loop gain alone sets it.
    static float ringCycles (float cutoffHz) noexcept
    {
        const float over = cutoffHz * (1.0f / 190.0f);
        const float stretch = over > 1.0f ? over * over : 1.0f;
        return 0.95f * cutoffHz * stretch;
    }

    // The largest loop gain whose ring falls 60 dB within `cycles`. The resonant poles of four equal stages with a
    // loop gain k sit at -1 + k^(1/4) (1 +- i) / sqrt 2 of the cutoff; for a decay of 60 dB (6.91 nepers) over N
    // cycles the real part is -6.91 / (2 pi N), so k = 4 (1 - 1.0994 / N)^4.
    static float loopGainFor (float cycles) noexcept
    {
        const float q = 1.0f - 1.0994f / cycles;
        const float q2 = q * q;
        return 4.0f * (q2 * q2);
    }

private:
    // Up to maxStretch samples; sink (i, y) takes output sample i.
    template <typename Sink>
    void processPiece (const float* input, const float* cutoffHz, int numSamples, Sink&& sink) noexcept;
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

    // The same for at most maxStretch samples, handing each output sample to sink (i, y) instead of storing it: what
    // the caller does with it then runs while the ladder works on the next samples.
    template <typename Sink>
    void processStretch (const float* input, const float* cutoffHz, int numSamples, Sink&& sink) noexcept
    {
        processPiece (input, cutoffHz, numSamples, sink);
    }

    float getCutoff() const noexcept { return cutoff; }
    float getResonance() const noexcept { return resonance; }
    float getDrive() const noexcept { return drive; }
    float getInputGain() const noexcept { return inputGain; }
    float getOutputGain() const noexcept { return outputGain; }
    const std::array<float, 4>& getStageState() const noexcept { return stageState; }
};

// Every number here goes through the same float operations in the same order as when the ladder worked sample by
// sample, so the output is the same to the bit. What the saturators' chain does not wait for is worked out ahead of
// it in program order, so the processor has it done while the chain runs: the coefficients a stretch of samples
// ahead, the upsampled input one sample ahead, and the downsampling and whatever the sink does with the output one
// sample behind.
template <typename Sink>
void DiodeLadderFilter::processPiece (const float* input, const float* cutoffHz, int n, Sink&& sink) noexcept
{
    auto& c = scratch;
    const float loopGain = feedback;
    const float lowest = 20.0f;
    const float highest = highestCutoff;
    const float rate = twiceRate;

    // std::max (lowest, std::min (hz, highest)) as in setCutoff, spelt out so that it vectorises.
    const auto clampCutoff = [=] (float wanted)
    {
        const float below = highest < wanted ? highest : wanted;
        return lowest < below ? below : lowest;
    };
    cutoff = clampCutoff (cutoffHz[n - 1]);

    // Prewarped for the doubled rate the ladder runs at; both of its steps share the cutoff. The clamp has a loop of
    // its own so that both loops vectorise (its branches would otherwise end up around the multiplications).
    const auto workOutCoefficients = [&] (size_t begin, size_t end)
    {
        for (size_t j = begin; j < end; ++j)
            c.L[j] = clampCutoff (cutoffHz[j]);

        for (size_t j = begin; j < end; ++j)
        {
            const float g = rationalTan (c.L[j] * 3.1415927f / rate);
            const float G = g / (1.0f + g);
            const float G2 = G * G;
            const float G3 = G2 * G;
            const float G4 = G2 * G2;
            const float m = 1.0f / (1.0f + g);
            // At a low cutoff the loop gain gives way so that the ring does not outlast the note by seconds.
            const float kMost = loopGainFor (ringCycles (c.L[j]));
            const float k = loopGain < kMost ? loopGain : kMost;
            // The loop solved without a unit delay: the saturator sees x - k (r3 + G^4 x) L with L = 1 / (1 + k G^4),
            // that is L x less a weighted sum of the memories, w_i = k L m G^(3 - i).
            const float L = 1.0f / (1.0f + k * G4);
            const float w3 = k * L * m;
            const float w2 = w3 * G;
            const float w1 = w2 * G;
            c.G[j] = G;
            c.G4[j] = G4;
            c.stageMemoryGain[j] = m;
            c.w3[j] = w3;
            c.w2[j] = w2;
            c.w1[j] = w1;
            c.w0[j] = w1 * G;
            // A memory moves by 2 G^(i+1) per unit of the saturator's output, so the weighted sum by 8 k L m G^4.
            c.memoryGain0[j] = G + G;
            c.memoryGain1[j] = G2 + G2;
            c.memoryGain2[j] = G3 + G3;
            c.memoryGain3[j] = G4 + G4;
            c.feedbackOfOutput[j] = 8.0f * w3 * G4;
            c.L[j] = L;
        }
    };

    const auto count = static_cast<size_t> (n);
    const float inputScale = drive;
    const float gain = inputGain;
    const float lift = outputGain;
    workOutCoefficients (0, std::min (count, coefficientsAhead));
    float nextFirst, nextSecond; // the input at the doubled rate, one sample ahead
    upsampler.interpolate (input[0] * inputScale * gain, nextFirst, nextSecond);
    float lastOut1 = 0.0f, lastOut2 = 0.0f; // the ladder's output at the doubled rate, one sample behind

    // One step of the ladder at the doubled rate is the stages' outputs with a silent ladder input (each its memory's
    // share plus the earlier stages') and the saturator's share on top. The saturator's input and the new memories
    // are the same linear functions of the memories and the input as when the stages are solved one after the other,
    // only regrouped so that little waits for the saturator: the memories are one multiply-add of its output each,
    // and the next step's saturator input one multiply-add of it. The rest is worked out while the saturator runs.
    float s0 = stageState[0], s1 = stageState[1], s2 = stageState[2], s3 = stageState[3];
    for (size_t start = 0; start < count; start += coefficientsAhead)
    {
        const auto end = std::min (count, start + coefficientsAhead);
        if (end < count)
            workOutCoefficients (end, std::min (count, end + coefficientsAhead));
        for (size_t j = start; j < end; ++j)
        {
            const float first = nextFirst, second = nextSecond;
            if (j + 1 < count)
                upsampler.interpolate (input[j + 1] * inputScale * gain, nextFirst, nextSecond);
            if (j > 0)
                sink (j - 1, downsampler.decimate (lastOut1, lastOut2) * lift);

            const float G = c.G[j], m = c.stageMemoryGain[j], G4 = c.G4[j], L = c.L[j];
            const float w0 = c.w0[j], w1 = c.w1[j], w2 = c.w2[j], w3 = c.w3[j];
            const float g0 = c.memoryGain0[j], g1 = c.memoryGain1[j], g2 = c.memoryGain2[j], g3 = c.memoryGain3[j];

            const float u1 = rationalTanhShallow (L * first - ((w0 * s0 + w1 * s1) + (w2 * s2 + w3 * s3)));
            float r0 = m * s0;
            float r1 = G * r0 + m * s1;
            float r2 = G * r1 + m * s2;
            float r3 = G * r2 + m * s3;
            // Trapezoidal integrators: the new memory is twice the stage's output (G^(i+1) u + r_i) less the old one.
            const float b0 = r0 + r0 - s0, b1 = r1 + r1 - s1, b2 = r2 + r2 - s2, b3 = r3 + r3 - s3;
            const float beforeSecond = L * second - ((w0 * b0 + w1 * b1) + (w2 * b2 + w3 * b3));
            lastOut1 = G4 * u1 + r3;
            const float t0 = g0 * u1 + b0, t1 = g1 * u1 + b1, t2 = g2 * u1 + b2, t3 = g3 * u1 + b3;

            const float u2 = rationalTanhShallow (beforeSecond - c.feedbackOfOutput[j] * u1);
            r0 = m * t0;
            r1 = G * r0 + m * t1;
            r2 = G * r1 + m * t2;
            r3 = G * r2 + m * t3;
            lastOut2 = G4 * u2 + r3;
            s0 = g0 * u2 + (r0 + r0 - t0);
            s1 = g1 * u2 + (r1 + r1 - t1);
            s2 = g2 * u2 + (r2 + r2 - t2);
            s3 = g3 * u2 + (r3 + r3 - t3);
        }
    }
    stageState = { s0, s1, s2, s3 };
    sink (count - 1, downsampler.decimate (lastOut1, lastOut2) * lift);
}
