#include "dsp/DiodeLadderFilter.h"

#include "dsp/RationalTan.h"
#include "dsp/RationalTanh.h"

#include <algorithm>
#include <cmath>

namespace
{
// At full resonance the saturator sees half the input, which keeps it near its linear middle while the loop rings,
// and the output is lifted 2.5 times: the pass band sits 12 dB under its level at no resonance and the peak at the
// cutoff more than 20 dB over the pass band.
constexpr float topInputGain = 0.5f;
constexpr float topOutputLift = 2.5f;
} // namespace

void DiodeLadderFilter::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    // 0.45 x rate keeps the prewarping tangent finite and positive.
    highestCutoff = static_cast<float> (sampleRate * 0.45);
    const auto sr = static_cast<float> (sampleRate);
    twiceRate = sr + sr;
    reset();
}

void DiodeLadderFilter::reset()
{
    stageState.fill (0.0f);
    upsampler.reset();
    downsampler.reset();
}

void DiodeLadderFilter::setResonance (float amount)
{
    resonance = std::clamp (amount, 0.0f, 1.0f);
    feedback = resonance * 3.95f;

    // Boosting the input with resonance wins back part of the pass band the feedback takes away. Over the lower half
    // of the range that is all; over the upper half the boost gives way, on a square curve, to a lower input and a
    // higher output.
    const float boost = feedback * 0.5f + 1.0f;
    const float top = std::max (0.0f, resonance - 0.5f) * 2.0f;
    const float blend = top * top;
    inputGain = std::exp ((1.0f - blend) * std::log (boost) + blend * std::log (topInputGain));
    outputLift = std::exp (blend * std::log (topOutputLift));
    updateOutputGain();
}

void DiodeLadderFilter::setDrive (float factor)
{
    drive = std::max (1.0f, factor);
    updateOutputGain();
}

void DiodeLadderFilter::updateOutputGain() noexcept
{
    // Drive pushes the input back up, so it uses up the lift: the saturated level never rises above the one
    // without resonance.
    outputGain = std::max (1.0f, outputLift / drive);
}

float DiodeLadderFilter::process (float input)
{
    float output;
    processPiece (&input, &cutoff, &output, 1);
    return output;
}

void DiodeLadderFilter::processStretch (const float* input, const float* cutoffHz, float* output, int numSamples) noexcept
{
    for (int done = 0; done < numSamples; done += maxStretch)
        processPiece (input + done, cutoffHz + done, output + done, std::min (maxStretch, numSamples - done));
}

// Every number here goes through the same float operations in the same order as when the ladder worked sample by
// sample, so the output is the same to the bit. What the saturators' chain does not wait for is worked out ahead of
// it in program order, so the processor has it done while the chain runs: the coefficients a stretch of samples
// ahead, the upsampled input one sample ahead, and the downsampling one sample behind.
void DiodeLadderFilter::processPiece (const float* input, const float* cutoffHz, float* output, int n) noexcept
{
    auto& c = scratch;
    const float k = feedback;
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
                output[j - 1] = downsampler.decimate (lastOut1, lastOut2) * lift;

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
    output[n - 1] = downsampler.decimate (lastOut1, lastOut2) * lift;
}
