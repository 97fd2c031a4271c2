#pragma once

#include "DrumSynthesis.h"
#include "DrumVoice.h"

// Four short bursts of resonated noise, 15 ms apart, then a decaying tail of the same noise.
class Clap808 : public DrumVoice
{
public:
    static constexpr std::uint32_t noiseSeed = 123;
    static constexpr int numBursts = 4;

private:
    static constexpr float resonatorQ = std::bit_cast<float> (0x3F0CCCCCu); // just below 0.55

    double sampleRate = 44100.0;
    float amplitude = 0.0f;
    float amplitudeMultiplier = 0.0f;
    float filterFrequency = 1200.0f;
    float bandState = 0.0f;
    float lowState = 0.0f;
    bool bursting = false;
    std::int32_t burstIndex = 0;
    std::int32_t burstCounter = 0;
    std::int32_t burstPeriod = 0;
    std::int32_t burstLength = 0;
    float decay = 0.5f;
    float level = 1.0f;
    bool active = false;
    std::mt19937 noise { noiseSeed };
    float noiseMinimum = -1.0f;
    float noiseMaximum = 1.0f;

public:
    // The noise generator is seeded once, at construction: neither prepare nor reset restarts its sequence.
    void prepare (double newSampleRate, int) override
    {
        sampleRate = newSampleRate;
        reset();
    }

    void reset() override
    {
        amplitude = 0.0f;
        burstIndex = 0;
        burstCounter = 0;
        bandState = 0.0f;
        lowState = 0.0f;
        bursting = false;
        active = false;
    }

    void trigger (float velocity) override
    {
        amplitude = velocity * level;
        burstIndex = 0;
        burstCounter = 0;
        bursting = true;
        active = true;
        amplitudeMultiplier = drumDecayMultiplier ((decay * 0.4f) * static_cast<float> (sampleRate));
        // 15 ms period, 10 ms burst; the single-precision constants give 661 and 440 samples at 44.1 kHz.
        burstPeriod = static_cast<std::int32_t> (sampleRate * static_cast<double> (0.015f));
        burstLength = static_cast<std::int32_t> (sampleRate * static_cast<double> (0.01f));
    }

    void setTune (float semitones) override { filterFrequency = 1200.0f * drumTuningRatio (semitones); }
    void setDecay (float amount) override { decay = clampDrumDecay (amount); }
    void setLevel (float newLevel) override { level = newLevel; }

    float process() override
    {
        if (! active)
            return 0.0f;

        // The resonator keeps running through the gaps, so each burst starts from a ringing filter.
        const auto n = drawDrumNoise (noise, noiseMinimum, noiseMaximum);
        const auto c = resonatorCoefficient (filterFrequency, resonatorQ, static_cast<float> (sampleRate));
        const auto b = resonatorStep (n, c, resonatorQ, bandState, lowState);

        if (bursting)
        {
            ++burstCounter;

            if (burstCounter < burstLength)
                return b * amplitude * 1.6f;

            if (burstCounter >= burstPeriod)
            {
                ++burstIndex;
                burstCounter = 0;

                if (burstIndex >= numBursts)
                    bursting = false;
            }

            return 0.0f;
        }

        amplitude *= amplitudeMultiplier;
        const auto out = b * amplitude * 1.6f;

        if (amplitude < drumSilenceThreshold)
        {
            active = false;
            amplitude = 0.0f;
        }

        return out;
    }

    bool isActive() const override { return active; }
};
