#include "dsp/DiodeLadderFilter.h"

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
    processPiece (&input, &cutoff, 1, [&output] (size_t, float y) { output = y; });
    return output;
}

void DiodeLadderFilter::processStretch (const float* input, const float* cutoffHz, float* output, int numSamples) noexcept
{
    for (int done = 0; done < numSamples; done += maxStretch)
        processPiece (input + done, cutoffHz + done, std::min (maxStretch, numSamples - done),
                      [to = output + done] (size_t i, float y) { to[i] = y; });
}
