#pragma once

#include "dsp/Envelope.h"

#include <cstdint>

// The filter sweep: a 1 ms rise to a peak and an exponential fall, no sustain, no release. An accented note
// peaks higher (more so at high resonance) and falls within 20 ms.
class AccentEnvelope : public Envelope
{
public:
    enum Stage : int32_t { Idle = 0, Attack = 1, Decay = 2 };

private:
    double sampleRate = 44100.0;
    int32_t stage = Idle;
    float level = 0.0f;
    float peak = 1.0f;       // what the running attack rises to
    float decayTime = 0.3f;  // seconds to fall to 1%
    float amount = 0.5f;     // peak of an unaccented note, [0, 1]
    bool accented = false;
    float attackCoefficient = 0.0f;
    float decayMultiplier = 0.0f;       // normal decay, per sample
    float activeDecayMultiplier = 0.0f; // the decay now running, normal or accented
    static constexpr float silence = 0.0001f; // the decay ends below this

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
                level = (peak - level + 0.001f) * attackCoefficient + level;
                if (level >= peak * 0.99f)
                {
                    level = peak;
                    stage = Decay;
                    return peak;
                }
                return level;

            case Decay:
                level *= activeDecayMultiplier;
                if (level < silence)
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

    // The normal decay; a running accented decay keeps its own rate.
    void setDecay (float seconds);
    void setAmount (float newAmount);
    void trigger (bool accent, float accentLevel, float resonance);

    int getStage() const noexcept { return stage; }
    float getLevel() const noexcept { return level; }
    float getPeak() const noexcept { return peak; }
    float getAmount() const noexcept { return amount; }
    float getDecayTime() const noexcept { return decayTime; }
    bool isAccented() const noexcept { return accented; }
    float getDecayMultiplier() const noexcept { return decayMultiplier; }
    float getActiveDecayMultiplier() const noexcept { return activeDecayMultiplier; }

private:
    void updateCoefficients();
};
