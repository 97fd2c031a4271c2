#include "dsp/ADSREnvelope.h"

#include <algorithm>
#include <cmath>

namespace
{
// The exponential stages aim this far past their goal so that they reach it in finite time.
constexpr float threshold = 0.0001f;
} // namespace

void ADSREnvelope::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    updateCoefficients();
}

void ADSREnvelope::reset()
{
    stage = Idle;
    level = 0.0f;
}

void ADSREnvelope::noteOn() { stage = Attack; }

void ADSREnvelope::noteOff()
{
    if (stage != Idle)
        stage = Release;
}

bool ADSREnvelope::isActive() const { return stage != Idle; }

void ADSREnvelope::setAttack (float seconds)
{
    attack = seconds;
    updateCoefficients();
}

void ADSREnvelope::setDecay (float seconds)
{
    decay = seconds;
    updateCoefficients();
}

void ADSREnvelope::setSustain (float newLevel) { sustain = std::clamp (newLevel, 0.0f, 1.0f); }

void ADSREnvelope::setRelease (float seconds)
{
    release = seconds;
    updateCoefficients();
}

void ADSREnvelope::updateCoefficients()
{
    const auto sr = static_cast<float> (sampleRate);
    const float shortest = 1.0f / sr; // one sample

    attackIncrement = 1.0f / (std::max (shortest, attack) * sr);
    decayCoefficient = 1.0f - std::exp (-1.0f / (std::max (shortest, decay) * sr));
    releaseCoefficient = 1.0f - std::exp (-1.0f / (std::max (shortest, release) * sr));
}

float ADSREnvelope::process()
{
    switch (stage)
    {
        case Idle:
            level = 0.0f;
            return 0.0f;

        case Attack:
            level += attackIncrement;
            if (level >= 1.0f)
            {
                level = 1.0f;
                stage = Decay;
                return 1.0f;
            }
            return level;

        case Decay:
            level -= (level - sustain + threshold) * decayCoefficient;
            if (level <= sustain + threshold)
            {
                level = sustain;
                stage = Sustain;
                return sustain;
            }
            return level;

        case Sustain:
            // Re-read every sample so a sustain change is heard at once.
            level = sustain;
            return level;

        case Release:
            level -= (level + threshold) * releaseCoefficient;
            if (level <= threshold)
            {
                stage = Idle;
                level = 0.0f;
                return 0.0f;
            }
            return level;

        default:
            return level;
    }
}
