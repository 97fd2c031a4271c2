/*
 * Turns the amplifier envelope's rate and stage times into the per-sample increment and
 * coefficients that process() reads; each time setter and prepare recompute all three.
 */
#include "dsp/ADSREnvelope.h"

#include <algorithm>
#include <cmath>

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
    // An idle envelope stays idle, so a note-off with no note sounding starts no release.
    if (stage != Idle)
        stage = Release;
}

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

    // Times under one sample count as one, so zero never divides. At 44100 Hz, 0.01 s gives 1/441:
    // the attack reaches 1 after 441 samples.
    attackIncrement = 1.0f / (std::max (shortest, attack) * sr);
    decayCoefficient = 1.0f - std::exp (-1.0f / (std::max (shortest, decay) * sr));
    releaseCoefficient = 1.0f - std::exp (-1.0f / (std::max (shortest, release) * sr));
}
