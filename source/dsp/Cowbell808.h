/*
 * Averages two square oscillators and feeds them through one state-variable resonator with a fixed
 * centre and Q, scaled by an amplitude that decays each sample. setTune moves both squares by one
 * ratio, so their 540:800 spacing holds. trigger sets only the level and decay; reset zeroes the
 * phases and the filter state.
 */
#pragma once

#include "DrumSynthesis.h"
#include "DrumVoice.h"

// Two squares about a fifth apart through a mid resonator.
class Cowbell808 : public DrumVoice
{
    static constexpr float resonatorCentre = 700.0f;
    static constexpr float resonatorQ = 0.4f;

    double sampleRate = 44100.0;
    double phase1 = 0.0;
    double phase2 = 0.0;
    float frequency1 = 540.0f;
    float frequency2 = 800.0f;
    float amplitude = 0.0f;
    float amplitudeMultiplier = 0.0f;
    float bandState = 0.0f;
    float lowState = 0.0f;
    float decay = 0.5f;
    float level = 1.0f;
    bool active = false;

public:
    void prepare (double newSampleRate, int) override
    {
        sampleRate = newSampleRate;
        reset();
    }

    void reset() override
    {
        phase1 = 0.0;
        phase2 = 0.0;
        amplitude = 0.0f;
        bandState = 0.0f;
        lowState = 0.0f;
        active = false;
    }

    // Phases and resonator ring on into a retrigger.
    void trigger (float velocity) override
    {
        amplitude = velocity * level;
        active = true;
        // The decay setting times 0.3 s, in samples: 0.5 at 44.1 kHz gives 0.15 s, or 6615
        // samples.
        amplitudeMultiplier = drumDecayMultiplier ((decay * 0.3f) * static_cast<float> (sampleRate));
    }

    void setTune (float semitones) override
    {
        const auto ratio = drumTuningRatio (semitones);
        frequency1 = 540.0f * ratio;
        frequency2 = 800.0f * ratio;
    }

    void setDecay (float amount) override { decay = clampDrumDecay (amount); }
    void setLevel (float newLevel) override { level = newLevel; }

    float process() override
    {
        if (! active)
            return 0.0f;

        const auto x = (advanceSquare (phase1, frequency1, sampleRate) + advanceSquare (phase2, frequency2, sampleRate)) * 0.5f;
        // Worked out again every sample from the constants and the current rate, so a new rate
        // needs no extra step.
        const auto c = resonatorCoefficient (resonatorCentre, resonatorQ, static_cast<float> (sampleRate));
        // Takes the amplitude before this sample's decay step, so a hit's first sample is at full
        // velocity times level.
        const auto out = resonatorStep (x, c, resonatorQ, bandState, lowState) * amplitude;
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
