/*
 * Each hit starts the sine at its tuned frequency plus 100 Hz, both the extra pitch and the
 * loudness falling by a fixed factor per sample from trigger() until process() finds the loudness
 * under the silence threshold.
 */
#pragma once

#include "DrumSynthesis.h"
#include "DrumVoice.h"

// A sine with a short downward sweep of 100 Hz; three instances at different pitches make the toms.
class Tom808 : public DrumVoice
{
    double sampleRate = 44100.0;
    double phase = 0.0;
    float baseFrequency;
    float frequency;
    float amplitude = 0.0f;
    float pitchEnvelope = 0.0f;
    float amplitudeMultiplier = 0.999f;
    float pitchMultiplier = 0.999f;
    float decay = 0.5f;
    float level = 1.0f;
    bool active = false;

public:
    // Until setTune is called the voice plays at its base frequency.
    explicit Tom808 (float baseFrequencyHz) : baseFrequency (baseFrequencyHz), frequency (baseFrequencyHz) {}

    void prepare (double newSampleRate, int) override
    {
        sampleRate = newSampleRate;
        reset();
    }

    void reset() override
    {
        phase = 0.0;
        amplitude = 0.0f;
        pitchEnvelope = 0.0f;
        active = false;
    }

    void trigger (float velocity) override
    {
        const auto sr = static_cast<float> (sampleRate);
        // The level is read only here, so setLevel changes the next hit, not the one sounding.
        amplitude = velocity * level;
        phase = 0.0;
        pitchEnvelope = 1.0f;
        active = true;
        // The decay setting counts in half its value in samples: a decay of 0.5 at 44100 Hz gives
        // 11025.
        amplitudeMultiplier = drumDecayMultiplier ((decay * 0.5f) * sr);
        pitchMultiplier = std::exp (-4.6f / (sr * 0.02f)); // the sweep is down to 1% after 20 ms
    }

    // Unlike level, tuning takes effect mid-hit, since process reads frequency every sample.
    void setTune (float semitones) override { frequency = baseFrequency * drumTuningRatio (semitones); }
    void setDecay (float amount) override { decay = clampDrumDecay (amount); }
    void setLevel (float newLevel) override { level = newLevel; }

    float process() override
    {
        if (! active)
            return 0.0f;

        pitchEnvelope *= pitchMultiplier;
        advanceDrumPhase (phase, frequency + pitchEnvelope * 100.0f, sampleRate);
        amplitude *= amplitudeMultiplier;
        const auto out = drumSine (phase) * amplitude;

        // The sample just computed is still returned; only later calls give zero.
        if (amplitude < drumSilenceThreshold)
        {
            active = false;
            amplitude = 0.0f;
        }

        return out;
    }

    bool isActive() const override { return active; }
};
