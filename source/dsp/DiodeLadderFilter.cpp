#include "dsp/DiodeLadderFilter.h"

#include <algorithm>
#include <cmath>

void DiodeLadderFilter::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    reset();
}

void DiodeLadderFilter::reset() { stageState.fill (0.0f); }

void DiodeLadderFilter::setCutoff (float hz)
{
    // 0.45 x rate keeps the prewarping tangent finite and positive.
    const auto highest = static_cast<float> (sampleRate * 0.45);
    cutoff = std::max (20.0f, std::min (hz, highest));
}

void DiodeLadderFilter::setResonance (float amount) { resonance = std::clamp (amount, 0.0f, 1.0f); }

void DiodeLadderFilter::setDrive (float factor) { drive = std::max (1.0f, factor); }

float DiodeLadderFilter::process (float input)
{
    const auto sr = static_cast<float> (sampleRate);
    const float g = std::tan (cutoff * 3.1415927f / sr);
    const float G = g / (1.0f + g);
    const float G2 = G * G;
    const float G3 = G2 * G;
    const float G4 = G2 * G2;
    const float k = resonance * 3.95f;

    // Boosting the input with resonance wins back part of the pass band the feedback takes away.
    const float x = input * drive * (k * 0.5f + 1.0f);

    auto& s = stageState;
    const float S = (G3 * s[0] + G2 * s[1] + G * s[2] + s[3]) * (1.0f / (1.0f + g));
    const float y = (S + G4 * x) / (1.0f + k * G4);

    float u = std::tanh (x - k * y);
    for (auto& state : s)
    {
        const float v = (u - state) * G;
        const float out = v + state;
        state = out + v;
        u = out;
    }

    return u;
}
