#include "dsp/DiodeLadderFilter.h"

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
    reset();
}

void DiodeLadderFilter::reset()
{
    stageState.fill (0.0f);
    upsampler.reset();
    downsampler.reset();
}

void DiodeLadderFilter::setCutoff (float hz)
{
    // 0.45 x rate keeps the prewarping tangent finite and positive.
    const auto highest = static_cast<float> (sampleRate * 0.45);
    cutoff = std::max (20.0f, std::min (hz, highest));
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

float DiodeLadderFilter::step (float x, const Coefficients& c) noexcept
{
    const float k = feedback;
    auto& s = stageState;

    // What each stage's output would be with a silent ladder input: its memory's share plus the earlier stages'.
    // The last of these solves the loop; with the saturated input they give every stage's output at once, instead
    // of one stage after the other.
    const float m = c.stageMemoryGain;
    const float r0 = m * s[0];
    const float r1 = c.G * r0 + m * s[1];
    const float r2 = c.G * r1 + m * s[2];
    const float r3 = c.G * r2 + m * s[3];
    const float y = (r3 + c.G4 * x) * c.loopSolution;

    const float u = rationalTanh (x - k * y);
    const float out0 = c.G * u + r0;
    const float out1 = c.G2 * u + r1;
    const float out2 = c.G3 * u + r2;
    const float out3 = c.G4 * u + r3;

    // Trapezoidal integrators: the new memory is twice the output less the old one.
    s[0] = out0 + out0 - s[0];
    s[1] = out1 + out1 - s[1];
    s[2] = out2 + out2 - s[2];
    s[3] = out3 + out3 - s[3];
    return out3;
}

float DiodeLadderFilter::process (float input)
{
    // Prewarped for the doubled rate the ladder runs at; both of its steps share the cutoff.
    const auto sr = static_cast<float> (sampleRate);
    const float g = std::tan (cutoff * 3.1415927f / (sr + sr));
    Coefficients c;
    c.G = g / (1.0f + g);
    c.G2 = c.G * c.G;
    c.G3 = c.G2 * c.G;
    c.G4 = c.G2 * c.G2;
    c.stageMemoryGain = 1.0f / (1.0f + g);
    c.loopSolution = 1.0f / (1.0f + feedback * c.G4);

    float first, second;
    upsampler.interpolate (input * drive * inputGain, first, second);
    first = step (first, c);
    second = step (second, c);
    return downsampler.decimate (first, second) * outputGain;
}
