#pragma once

#include "dsp/DrumNoise.h"
#include "dsp/DrumVoiceCore.h"

// A sine tone and a noise, each with its own decay; the hit ends once both are inaudible. The tone setting balances
// them: below the middle the noise fades out, above it the sine.
class ToneAndNoiseDrum : public DrumVoiceCore
{
public:
    void reset() override
    {
        phase = 0.0;
        toneAmplitude = 0.0f;
        noiseAmplitude = 0.0f;
        active = false;
    }

    void setTune (float semitones) override
    {
        frequency = restingHz * drumTuningRatio (semitones);
        phaseIncrement = drumPhaseIncrement (frequency, sampleRate);
    }

protected:
    ToneAndNoiseDrum (float restingFrequencyHz, std::uint32_t noiseSeed)
        : restingHz (restingFrequencyHz), frequency (restingFrequencyHz), noise (noiseSeed)
    {
    }

    // Tone and noise reach 1% after their own number of samples.
    void start (float velocity, float toneSamples, float noiseSamples)
    {
        const auto v = velocity * level;
        phase = 0.0;
        active = true;
        toneAmplitude = v * drumFirstPartGain (tone);
        noiseAmplitude = v * drumSecondPartGain (tone);
        toneMultiplier = drumDecayMultiplier (toneSamples);
        noiseMultiplier = drumDecayMultiplier (noiseSamples);
        phaseIncrement = drumPhaseIncrement (frequency, sampleRate);
    }

    // Moves tone and noise on by one sample and returns the new noise value.
    float advance()
    {
        advanceDrumPhaseBy (phase, phaseIncrement);
        toneAmplitude *= toneMultiplier;
        const auto n = noise.next();
        noiseAmplitude *= noiseMultiplier;
        return n;
    }

    void stopIfSilent()
    {
        if (toneAmplitude < drumSilenceThreshold && noiseAmplitude < drumSilenceThreshold)
            active = false;
    }

    double phase = 0.0;
    float toneAmplitude = 0.0f;
    float noiseAmplitude = 0.0f;

private:
    const float restingHz;
    float frequency;
    double phaseIncrement = 0.0; // follows the pitch and the rate; worked out per hit and tuning, not per sample
    float toneMultiplier = 0.0f;
    float noiseMultiplier = 0.0f;
    DrumNoise noise;
};
