#pragma once

#include "dsp/Envelope.h"

#include <cstdint>

// The amplifier: linear attack to 1, exponential decay to sustain, hold, exponential release.
class ADSREnvelope : public Envelope
{
public:
    enum Stage : int32_t { Idle = 0, Attack = 1, Decay = 2, Sustain = 3, Release = 4 };

private:
    double sampleRate = 44100.0;
    int32_t stage = Idle;
    float level = 0.0f;
    float attack = 0.01f;  // seconds from 0 to 1
    float decay = 0.3f;    // time constant, seconds
    float sustain = 0.5f;  // [0, 1]
    float release = 0.3f;  // time constant, seconds
    float attackIncrement = 0.0f;    // all three stay 0 until prepare
    float decayCoefficient = 0.0f;
    float releaseCoefficient = 0.0f;
    // The exponential stages aim this far past their goal so that they reach it in finite time.
    static constexpr float threshold = 0.0001f;

public:
    void prepare (double newSampleRate, int maximumBlockSize) override;
    void reset() override;

    void noteOn() override;
    void noteOff() override;
    // Inline: the voice takes both every sample.
    float process() override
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

    bool isActive() const override { return stage != Idle; }

    void setAttack (float seconds);
    void setDecay (float seconds);
    void setSustain (float newLevel);
    void setRelease (float seconds);
    void updateCoefficients();

    int getStage() const noexcept { return stage; }
    float getLevel() const noexcept { return level; }
    float getSustain() const noexcept { return sustain; }
    float getAttackIncrement() const noexcept { return attackIncrement; }
    float getDecayCoefficient() const noexcept { return decayCoefficient; }
    float getReleaseCoefficient() const noexcept { return releaseCoefficient; }
};
