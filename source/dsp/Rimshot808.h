/*
 * A drum voice that, from each trigger, mixes a sine at the tuned frequency with uniform noise,
 * each under its own per-sample decay multiplier, until both amplitudes fall below
 * drumSilenceThreshold. trigger restarts the phase and sets both amplitudes to velocity times
 * level. process then mixes 0.6 of tone with 0.4 of noise. trigger reads sampleRate, so a rate
 * given to prepare shapes the decays from the next hit on.
 */
#pragma once

#include "DrumSynthesis.h"
#include "DrumVoice.h"

// A short sine click with a 5 ms burst of raw noise on top.
class Rimshot808 : public DrumVoice
{
public:
    static constexpr std::uint32_t noiseSeed = 456;

private:
    double sampleRate = 44100.0;
    double phase = 0.0;
    float frequency = 400.0f;
    float toneAmplitude = 0.0f;
    float noiseAmplitude = 0.0f;
    float toneMultiplier = 0.0f;
    float noiseMultiplier = 0.0f;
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
        phase = 0.0;
        toneAmplitude = 0.0f;
        noiseAmplitude = 0.0f;
        active = false;
    }

    void trigger (float velocity) override
    {
        const auto v = velocity * level;
        const auto sr = static_cast<float> (sampleRate);
        phase = 0.0;
        active = true;
        toneAmplitude = v;
        noiseAmplitude = v;
        // The tone's length is decay times 0.1 seconds in samples: decay 0.5 at 44.1 kHz gives
        // 2205.
        toneMultiplier = drumDecayMultiplier ((decay * 0.1f) * sr);
        noiseMultiplier = drumDecayMultiplier (sr * 0.005f); // the click's noise lasts 5 ms whatever the decay
    }

    void setTune (float semitones) override { frequency = 400.0f * drumTuningRatio (semitones); }
    void setDecay (float amount) override { decay = clampDrumDecay (amount); }
    void setLevel (float newLevel) override { level = newLevel; }

    float process() override
    {
        if (! active)
            return 0.0f;

        // Phase and amplitudes move before they are used, so even the first sample sits one decay
        // step below velocity times level.
        advanceDrumPhase (phase, frequency, sampleRate);
        toneAmplitude *= toneMultiplier;
        const auto n = drawDrumNoise (noise, noiseMinimum, noiseMaximum);
        noiseAmplitude *= noiseMultiplier;
        const auto out = drumSine (phase) * toneAmplitude * 0.6f + n * noiseAmplitude * 0.4f;

        // The voice stays active while either part is still at or above the threshold.
        if (toneAmplitude < drumSilenceThreshold && noiseAmplitude < drumSilenceThreshold)
            active = false;

        return out;
    }

    bool isActive() const override { return active; }
};
