#pragma once

#include "dsp/DrumNoise.h"
#include "dsp/DrumVoiceCore.h"

#include <algorithm>
#include <array>

// A sine tone and a noise, each with its own decay; the hit ends once both are 96 dB under where they started. The tone
// setting balances them: below the middle the noise fades out, above it the sine (down to a floor a voice may set),
// and the hit as a whole keeps its energy, so the balance moves without the level.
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
        frequency = restingHz * tuningCache (semitones, drumTuningRatio);
        phaseIncrement = drumPhaseIncrement (frequency, sampleRate);
    }

protected:
    ToneAndNoiseDrum (float restingFrequencyHz, std::uint32_t noiseSeed)
        : restingHz (restingFrequencyHz), frequency (restingFrequencyHz), noise (noiseSeed)
    {
    }

    // Tone and noise reach 1% after their own number of samples. noiseEnergy is the noise's energy over the tone's when
    // both play at full; the tone's share never falls below lowestToneGain.
    void start (float velocity, float toneSamples, float noiseSamples, float noiseEnergy, float lowestToneGain = 0.0f)
    {
        const auto toneGain = std::max (lowestToneGain, drumFirstPartGain (tone));
        const auto noiseGain = drumSecondPartGain (tone);
        // Exactly 1 at the middle, where both gains are.
        const auto balance = std::sqrt ((1.0f + noiseEnergy) / (toneGain * toneGain + noiseGain * noiseGain * noiseEnergy));
        const auto v = velocity * level * balance;
        phase = 0.0;
        active = true;
        toneAmplitude = v * toneGain;
        noiseAmplitude = v * noiseGain;
        startHit (std::max (toneAmplitude, noiseAmplitude));
        toneMultiplier = toneDecayCache (toneSamples, drumDecayMultiplier);
        noiseMultiplier = noiseDecayCache (noiseSamples, drumDecayMultiplier);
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

    // numSamples samples, the same as that many process() calls: the envelopes, the noise and whatever noisePart
    // makes of it run sample by sample, then the sines go over each stretch in a loop the compiler vectorises.
    // noisePart takes the new noise value and returns the noise's share of the sample. Returns how many samples the
    // hit sounded for; the rest are zeros.
    template <typename NoisePart>
    int renderWith (float* out, int numSamples, float toneWeight, NoisePart&& noisePart)
    {
        int sounded = 0;
        for (int start = 0; start < numSamples; start += runLength)
        {
            const auto count = std::min (numSamples - start, runLength);
            for (int i = 0; i < count && active; ++i)
                stepWith (noisePart);
            sounded += runCount;
            finishWith (out + start, count, toneWeight);
        }
        return sounded;
    }

    // The same work one sample at a time, for a caller that runs this voice beside others: stepWith takes one
    // sample's envelopes, noise and noise part (nothing once the hit is over), finishWith then makes the sines of
    // the samples stepped since the last finishWith, at most runLength of them, and zeros after them.
    static constexpr int runLength = 128;

    template <typename NoisePart>
    void stepWith (NoisePart&& noisePart)
    {
        if (! active)
            return;

        const auto x = advance();
        runPhases[(size_t) runCount] = phase;
        runToneAmplitudes[(size_t) runCount] = toneAmplitude;
        runNoiseParts[(size_t) runCount] = noisePart (x);
        stopIfSilent();
        ++runCount;
    }

    // For a caller that works the noise's share out later: each sample stepped since the last finishWith keeps
    // whatever stepWith's noisePart returned, and is given share (k, that value) instead, k counting from 0.
    template <typename Share>
    void replaceNoiseParts (Share&& share)
    {
        for (int k = 0; k < runCount; ++k)
            runNoiseParts[(size_t) k] = share (k, runNoiseParts[(size_t) k]);
    }

    void finishWith (float* out, int numSamples, float toneWeight)
    {
        for (int i = 0; i < runCount; ++i)
            out[i] = drumSine (runPhases[(size_t) i]) * runToneAmplitudes[(size_t) i] * toneWeight + runNoiseParts[(size_t) i];
        std::fill (out + runCount, out + numSamples, 0.0f);
        runCount = 0;
    }

    void stopIfSilent()
    {
        if (toneAmplitude < silence && noiseAmplitude < silence)
            active = false;
    }

    double phase = 0.0;
    float toneAmplitude = 0.0f;
    float noiseAmplitude = 0.0f;

private:
    float restingHz; // fixed at construction; not const, so a voice can be copied back over itself
    float frequency;
    double phaseIncrement = 0.0; // follows the pitch and the rate; worked out per hit and tuning, not per sample
    float toneMultiplier = 0.0f;
    float noiseMultiplier = 0.0f;
    DrumSettingCache tuningCache, toneDecayCache, noiseDecayCache;
    std::array<double, runLength> runPhases;
    std::array<float, runLength> runToneAmplitudes, runNoiseParts;
    int runCount = 0;
    DrumNoise noise;
};
