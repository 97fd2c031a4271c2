/*
 * A drum voice that mixes a sine at the tuned frequency with noise run through a resonator at a
 * fixed centre and Q, each under its own per-sample decay multiplier. trigger restarts the phase
 * and sets both amplitudes to velocity times level, leaving the resonator's two states as they
 * were. process decays both parts before use and mixes 0.7 of tone with 1.2 of resonated noise.
 * Only reset and prepare clear the resonator states.
 */
#pragma once

#include "DrumSynthesis.h"
#include "DrumVoice.h"

// A sine body under resonated noise; the noise dies a little faster than the tone.
class Snare808 : public DrumVoice
{
public:
    static constexpr std::uint32_t noiseSeed = 42;

private:
    static constexpr float resonatorCentre = 1000.0f;
    static constexpr float resonatorQ = std::bit_cast<float> (0x3F0CCCCCu); // just below 0.55

    double sampleRate = 44100.0;
    double phase = 0.0;
    float frequency = 180.0f;
    float toneAmplitude = 0.0f;
    float noiseAmplitude = 0.0f;
    float toneMultiplier = 0.0f;
    float noiseMultiplier = 0.0f;
    float bandState = 0.0f;
    float lowState = 0.0f;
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
        bandState = 0.0f;
        lowState = 0.0f;
        active = false;
    }

    // The resonator keeps ringing into a retrigger.
    void trigger (float velocity) override
    {
        const auto v = velocity * level;
        phase = 0.0;
        active = true;
        toneAmplitude = v;
        noiseAmplitude = v;
        // The tone's length is decay times 0.5 seconds in samples, and the noise gets 0.8 of it:
        // decay 0.5 at 48 kHz gives 12000 and 9600 samples.
        const auto toneSamples = (decay * 0.5f) * static_cast<float> (sampleRate);
        toneMultiplier = drumDecayMultiplier (toneSamples);
        noiseMultiplier = drumDecayMultiplier (toneSamples * 0.8f);
    }

    void setTune (float semitones) override { frequency = 180.0f * drumTuningRatio (semitones); }
    void setDecay (float amount) override { decay = clampDrumDecay (amount); }
    void setLevel (float newLevel) override { level = newLevel; }

    float process() override
    {
        if (! active)
            return 0.0f;

        advanceDrumPhase (phase, frequency, sampleRate);
        toneAmplitude *= toneMultiplier;
        const auto n = drawDrumNoise (noise, noiseMinimum, noiseMaximum);
        noiseAmplitude *= noiseMultiplier;
        // The coefficient depends only on constants and the rate, so each sample of a hit gets the
        // same value.
        const auto c = resonatorCoefficient (resonatorCentre, resonatorQ, static_cast<float> (sampleRate));
        const auto b = resonatorStep (n, c, resonatorQ, bandState, lowState);
        const auto out = drumSine (phase) * toneAmplitude * 0.7f + b * noiseAmplitude * 1.2f;

        // The resonator states are not cleared here, so whatever they still hold is carried into
        // the next hit.
        if (toneAmplitude < drumSilenceThreshold && noiseAmplitude < drumSilenceThreshold)
            active = false;

        return out;
    }

    bool isActive() const override { return active; }
};
