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

// One step of the ladder at the doubled rate. The saturator's input and the new memories are the same linear
// functions of the memories and the input as when the stages are solved one after the other, only regrouped so
// that little waits for the saturator: the memories are one multiply-add of its output each, and the next step's
// saturator input one multiply-add of it (see process). The rest is worked out while the saturator runs.
DiodeLadderFilter::Step DiodeLadderFilter::step (const std::array<float, 4>& s, const Coefficients& c) noexcept
{
    // What each stage's output would be with a silent ladder input: its memory's share plus the earlier stages'.
    const float m = c.stageMemoryGain;
    const float r0 = m * s[0];
    const float r1 = c.G * r0 + m * s[1];
    const float r2 = c.G * r1 + m * s[2];
    const float r3 = c.G * r2 + m * s[3];

    // Trapezoidal integrators: the new memory is twice the stage's output (G^(i+1) u + r_i) less the old one.
    Step next;
    next.memoryBase = { r0 + r0 - s[0], r1 + r1 - s[1], r2 + r2 - s[2], r3 + r3 - s[3] };
    next.outputBase = r3;
    return next;
}

float DiodeLadderFilter::process (float input)
{
    // Prewarped for the doubled rate the ladder runs at; both of its steps share the cutoff.
    const float g = rationalTan (cutoff * 3.1415927f / twiceRate);
    Coefficients c;
    c.G = g / (1.0f + g);
    c.G2 = c.G * c.G;
    c.G3 = c.G2 * c.G;
    c.G4 = c.G2 * c.G2;
    c.stageMemoryGain = 1.0f / (1.0f + g);
    c.loopSolution = 1.0f / (1.0f + feedback * c.G4);

    // The loop solved without a unit delay: the saturator sees x - k (r3 + G^4 x) L with L = 1 / (1 + k G^4),
    // that is L x less a weighted sum of the memories, w_i = k L m G^(3 - i).
    const float L = c.loopSolution;
    const float w3 = feedback * L * c.stageMemoryGain;
    const float w2 = w3 * c.G;
    const float w1 = w2 * c.G;
    const float w0 = w1 * c.G;
    const auto weighted = [&] (const std::array<float, 4>& v) { return (w0 * v[0] + w1 * v[1]) + (w2 * v[2] + w3 * v[3]); };
    // A memory moves by 2 G^(i+1) per unit of the saturator's output, so the weighted sum by 8 k L m G^4.
    const std::array<float, 4> memoryGain { c.G + c.G, c.G2 + c.G2, c.G3 + c.G3, c.G4 + c.G4 };
    const float feedbackOfOutput = 8.0f * w3 * c.G4;

    float first, second;
    upsampler.interpolate (input * drive * inputGain, first, second);

    auto& s = stageState;
    const float u1 = rationalTanhShallow (L * first - weighted (s));
    const auto step1 = step (s, c);
    const float beforeSecond = L * second - weighted (step1.memoryBase);
    const float out1 = c.G4 * u1 + step1.outputBase;
    std::array<float, 4> between;
    for (size_t i = 0; i < 4; ++i)
        between[i] = memoryGain[i] * u1 + step1.memoryBase[i];

    const float u2 = rationalTanhShallow (beforeSecond - feedbackOfOutput * u1);
    const auto step2 = step (between, c);
    const float out2 = c.G4 * u2 + step2.outputBase;
    for (size_t i = 0; i < 4; ++i)
        s[i] = memoryGain[i] * u2 + step2.memoryBase[i];

    return downsampler.decimate (out1, out2) * outputGain;
}
