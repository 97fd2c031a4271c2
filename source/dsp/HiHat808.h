#pragma once

#include "DrumSynthesis.h"
#include "DrumVoice.h"

#include <array>

// Six detuned squares through a bright resonator. The closed and open hats are two instances; the closed one cuts
// the open one short through choke.
class HiHat808 : public DrumVoice
{
    static constexpr float resonatorCentre = 10000.0f;
    static constexpr float resonatorQ = std::bit_cast<float> (0x3DCCCCC8u); // just below 0.1
    static constexpr std::array<float, 6> nominalFrequencies { 204.0f, 298.0f, 366.0f, 521.0f, 602.0f, 800.0f };

    double sampleRate = 44100.0;
    bool open;
    std::array<double, 6> squarePhase {};
    std::array<float, 6> squareFrequency = nominalFrequencies;
    float amplitude = 0.0f;
    float amplitudeMultiplier = 0.0f;
    float bandState = 0.0f;
    float lowState = 0.0f;
    float decay = 0.5f;
    float level = 1.0f;
    bool active = false;

public:
    explicit HiHat808 (bool isOpen) : open (isOpen) {}

    void prepare (double newSampleRate, int) override
    {
        sampleRate = newSampleRate;
        squarePhase.fill (0.0);
        reset();
    }

    // The squares run on freely from hit to hit; only prepare lines them up again.
    void reset() override
    {
        amplitude = 0.0f;
        bandState = 0.0f;
        lowState = 0.0f;
        active = false;
    }

    void trigger (float velocity) override
    {
        amplitude = velocity * level;
        active = true;
        amplitudeMultiplier = drumDecayMultiplier (static_cast<float> (sampleRate) * (decay * (open ? 0.5f : 0.05f)));
    }

    // A ringing open hat falls to 1% within 5 ms (sooner if it was already dying faster); otherwise nothing happens.
    void choke()
    {
        if (open && active)
            amplitudeMultiplier = std::min (amplitudeMultiplier, std::exp (-4.6f / (static_cast<float> (sampleRate) * 0.005f)));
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

        const auto c = resonatorCoefficient (resonatorCentre, resonatorQ, static_cast<float> (sampleRate));
        const auto b = resonatorStep (sum / 6.0f, c, resonatorQ, bandState, lowState);
        amplitude *= amplitudeMultiplier;
        const auto out = amplitude * b;

        if (amplitude < drumSilenceThreshold)
        {
            active = false;
            amplitude = 0.0f;
        }

        return out;
    }

    bool isActive() const override { return active; }
};
