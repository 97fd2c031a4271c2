#pragma once

#include "dsp/DecayingDrumVoice.h"
#include "dsp/DrumNoise.h"

#include <cmath>
#include <numbers>

// A very short burst of noise through a first-order high-pass. The high-pass has the analog one's pole, and its gain is
// set so that it matches the analog response at half the rate too: a plain discrete high-pass falls away towards
// half the rate, which made the maracas duller at 44.1 kHz than at 96. The noise is scaled so that its power per hertz
// is the same at every rate.
class MaracasVoice final : public DecayingDrumVoice
{
public:
    static constexpr std::uint32_t noiseSeed = 789;

    // The high-pass keeps its last input, so the first sample of the next hit still differences against it.
    void reset() override
    {
        DecayingDrumVoice::reset();
        highPassOutput = 0.0f;
    }

    void trigger (float velocity) override
    {
        start (velocity, (decay * 0.03f) * static_cast<float> (sampleRate));
        updateHighPass();
        noiseScale = drumNoiseScale (sampleRate);
    }

    void setTune (float semitones) override
    {
        cutoff = 5000.0f * tuningCache (semitones, drumTuningRatio);
        updateHighPass();
    }

    float process() override
    {
        if (! active)
            return 0.0f;

        const auto n = noise.next() * noiseScale;
        const auto y = highPassGain * (n - previousInput) + highPassPole * highPassOutput;
        amplitude *= amplitudeMultiplier;
        previousInput = n;
        highPassOutput = y;
        const auto out = y * amplitude;
        heard (&out, 1);
        stopIfSilent();
        return out;
    }

private:
    // The high-pass follows the tuning and the rate; worked out per hit and tuning, not per sample.
    void updateHighPass()
    {
        const auto pole = std::exp (-2.0 * std::numbers::pi * (double) cutoff / sampleRate);
        const auto half = 0.5 * sampleRate / (double) cutoff; // half the rate, in cutoffs
        const auto analogAtHalfRate = half / std::sqrt (1.0 + half * half);
        highPassPole = static_cast<float> (pole);
        highPassGain = static_cast<float> (analogAtHalfRate * (1.0 + pole) * 0.5);
    }

    float cutoff = 5000.0f;
    float highPassGain = 0.0f;
    float highPassPole = 0.0f;
    float noiseScale = 1.0f;
    float highPassOutput = 0.0f;
    float previousInput = 0.0f;
    DrumNoise noise { noiseSeed };
};
