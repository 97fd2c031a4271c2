/*
 * Sums six square oscillators and runs their average through two resonators in parallel, each with
 * its own state. It mixes 0.6 of the bright one with 0.4 of the mid one under an amplitude that
 * decays each sample. setTune scales all six nominal frequencies by one ratio, which keeps their
 * spacing. trigger sets only the level and decay, and the voice stops once the amplitude falls
 * under the silence threshold.
 */
#pragma once

#include "DrumSynthesis.h"
#include "DrumVoice.h"

#include <array>

// The hat's six squares through a bright and a mid resonator, with a long decay.
class Cymbal808 : public DrumVoice
{
    static constexpr float brightCentre = 8000.0f;
    static constexpr float brightQ = 0.3f;
    static constexpr float midCentre = 3000.0f;
    static constexpr float midQ = 0.5f;
    static constexpr std::array<float, 6> nominalFrequencies { 204.0f, 298.0f, 366.0f, 521.0f, 602.0f, 800.0f };

    double sampleRate = 44100.0;
    std::array<double, 6> squarePhase {};
    std::array<float, 6> squareFrequency = nominalFrequencies;
    float amplitude = 0.0f;
    float amplitudeMultiplier = 0.0f;
    float bandState = 0.0f;
    float lowState = 0.0f;
    float bandState2 = 0.0f;
    float lowState2 = 0.0f;
    float decay = 0.5f;
    float level = 1.0f;
    bool active = false;

public:
    void prepare (double newSampleRate, int) override
    {
        sampleRate = newSampleRate;
        // Lines the six phases up at zero; reset leaves them alone.
        squarePhase.fill (0.0);
        reset();
    }

    // The squares run on freely from hit to hit; only prepare lines them up again.
    void reset() override
    {
        amplitude = 0.0f;
        bandState = 0.0f;
        lowState = 0.0f;
        bandState2 = 0.0f;
        lowState2 = 0.0f;
        active = false;
    }

    void trigger (float velocity) override
    {
        amplitude = velocity * level;
        active = true;
        // Twice the decay setting in seconds, in samples: 0.5 at 44.1 kHz gives 1 s, or 44100
        // samples.
        amplitudeMultiplier = drumDecayMultiplier ((decay + decay) * static_cast<float> (sampleRate));
    }

    void setTune (float semitones) override
    {
        const auto ratio = drumTuningRatio (semitones);

        for (size_t i = 0; i < squareFrequency.size(); ++i)
            squareFrequency[i] = ratio * nominalFrequencies[i];
    }

    void setDecay (float amount) override { decay = clampDrumDecay (amount); }
    void setLevel (float newLevel) override { level = newLevel; }

    float process() override
    {
        if (! active)
            return 0.0f;

        auto sum = 0.0f;

        for (size_t i = 0; i < squarePhase.size(); ++i)
            sum += advanceSquare (squarePhase[i], squareFrequency[i], sampleRate);

        // Dividing by six keeps the sum on the scale of a single square.
        const auto x = sum / 6.0f;
        const auto sr = static_cast<float> (sampleRate);
        const auto b1 = resonatorStep (x, resonatorCoefficient (brightCentre, brightQ, sr), brightQ, bandState, lowState);
        const auto b2 = resonatorStep (x, resonatorCoefficient (midCentre, midQ, sr), midQ, bandState2, lowState2);
        // Uses the amplitude before this sample's decay step, so the first sample of a hit is at
        // full velocity times level.
        const auto out = (b1 * 0.6f + b2 * 0.4f) * amplitude;
        amplitude *= amplitudeMultiplier;

        if (amplitude < drumSilenceThreshold)
        {
            active = false;
            amplitude = 0.0f;
        }

        return out;
    }

    bool isActive() const override { return active; }
};
