#include "dsp/AccentEnvelope.h"

#include <algorithm>
#include <cmath>

namespace
{
// -4.6: falls to 1% (e^-4.6) in the given time.
constexpr float toOnePercent = -4.6f;
constexpr float accentedDecaySeconds = 0.02f;
} // namespace

void AccentEnvelope::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    updateCoefficients();
}

void AccentEnvelope::reset()
{
    stage = Idle;
    level = 0.0f;
}

void AccentEnvelope::updateCoefficients()
{
    const auto sr = static_cast<float> (sampleRate);
    // Four time constants in one millisecond.
    attackCoefficient = 1.0f - std::exp (-4.0f / (sr * 0.001f));
    decayMultiplier = std::exp (toOnePercent / (sr * decayTime));
    activeDecayMultiplier = decayMultiplier;
}

void AccentEnvelope::noteOn()
{
    accented = false;
    stage = Attack;
    activeDecayMultiplier = decayMultiplier;
    peak = amount;
}

void AccentEnvelope::noteOff() {}

void AccentEnvelope::setDecay (float seconds)
{
    decayTime = std::max (0.001f, seconds);
    const auto sr = static_cast<float> (sampleRate);
    decayMultiplier = std::exp (toOnePercent / (sr * decayTime));

    // An accented note keeps its short decay to the end, however often the host's blocks bring a new setting.
    if (! accented)
        activeDecayMultiplier = decayMultiplier;
}

void AccentEnvelope::setAmount (float newAmount) { amount = std::clamp (newAmount, 0.0f, 1.0f); }

void AccentEnvelope::trigger (bool accent, float accentLevel, float resonance)
{
    accented = accent;
    stage = Attack;

    if (accent)
    {
        peak = amount + accentLevel * (resonance * 0.5f + 0.5f);
        activeDecayMultiplier = std::exp (toOnePercent / (static_cast<float> (sampleRate) * accentedDecaySeconds));
    }
    else
    {
        activeDecayMultiplier = decayMultiplier;
        peak = amount;
    }
}
