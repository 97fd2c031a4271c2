#pragma once

#include "dsp/DrumSynthesis.h"
#include "dsp/DrumVoice.h"

#include <algorithm>
#include <cmath>

// The rate, the decay and level settings and the sounding flag that every drum voice keeps.
class DrumVoiceCore : public DrumVoice
{
public:
    void prepare (double newSampleRate, int) override
    {
        sampleRate = newSampleRate;
        reset();
    }

    void setDecay (float amount) override { decay = clampDrumDecay (amount); }
    void setLevel (float newLevel) override { level = newLevel; }
    void setTone (float amount) override { tone = amount >= 1.0f ? 1.0f : (amount > 0.0f ? amount : 0.0f); }
    bool isActive() const override { return active; }

protected:
    double sampleRate = 44100.0;
    float decay = 0.5f;
    float level = 1.0f;
    float tone = 0.5f;
    float silence = 1.0e-20f; // the amplitude under which the current hit has ended; set at every trigger
    bool active = false;

    // A hit ends 96 dB under its start, or under its loudest output where that is lower: a hit that decays within its
    // first cycle never comes out as loud as it started. A voice that works sample by sample tells heard() its output;
    // one that knows its crest in advance tells hitPeaksAt().
    void startHit (float startAmplitude) noexcept
    {
        hitStart = startAmplitude;
        hitLoudest = 0.0f;
        silence = drumSilenceFor (startAmplitude);
    }

    void hitPeaksAt (float peak) noexcept
    {
        if (peak < hitStart)
            silence = drumSilenceFor (peak);
    }

    void heard (const float* out, int numSamples) noexcept
    {
        auto loudest = hitLoudest;
        for (int i = 0; i < numSamples; ++i)
            loudest = std::max (loudest, std::abs (out[i]));
        if (loudest > hitLoudest)
        {
            hitLoudest = loudest;
            silence = drumSilenceFor (std::min (hitStart, hitLoudest));
        }
    }

private:
    float hitStart = 0.0f;
    float hitLoudest = 0.0f;
};
