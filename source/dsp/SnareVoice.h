#pragma once

#include "dsp/BandPassResonator.h"
#include "dsp/ToneAndNoiseDrum.h"

#include <cstddef>

// A sine body under resonated noise; the noise dies a little faster than the tone.
class SnareVoice final : public ToneAndNoiseDrum
{
public:
    static constexpr std::uint32_t noiseSeed = 42;

    SnareVoice() : ToneAndNoiseDrum (180.0f, noiseSeed) {}

    void reset() override
    {
        ToneAndNoiseDrum::reset();
        resonator.reset();
    }

    // The resonator keeps ringing into a retrigger.
    void trigger (float velocity) override
    {
        const auto toneSamples = (decay * 0.5f) * static_cast<float> (sampleRate);
        start (velocity, toneSamples, toneSamples * 0.8f, noiseEnergy);
        resonator.setUp (resonatorCentre, resonatorQ, sampleRate);
        noiseScale = drumNoiseScale (sampleRate);
    }

    float process() override
    {
        float out;
        render (&out, 1);
        return out;
    }

    int render (float* out, int numSamples)
    {
        return renderWith (out, numSamples, 0.7f, [this] (float n) { return noisePart (n); });
    }

    // render() in two halves, for a caller that runs this voice sample by sample beside others: step() once per
    // sample, then finish() over those samples (at most runLength of them).
    void step() { stepWith ([this] (float n) { return noisePart (n); }); }
    void finish (float* out, int numSamples) { finishWith (out, numSamples, 0.7f); }
    using ToneAndNoiseDrum::runLength;

    // render() in three passes, for a kit that runs several voices' resonators side by side (ResonatorLanes):
    // beginStretch steps every sample the hit still sounds, at most runLength, putting the resonator's input at
    // input[0], input[stride], ..., and returns how many those are; the caller runs filter() over them; endStretch
    // takes its outputs and gives the voice's samples, zeros after the hit.
    int beginStretch (float* input, std::ptrdiff_t stride, int numSamples)
    {
        int count = 0;
        while (active && count < numSamples)
        {
            // Until endStretch the noise's part is its amplitude.
            stepWith ([&] (float n)
                      {
                          input[count * stride] = n * noiseScale;
                          return noiseAmplitude;
                      });
            ++count;
        }
        return count;
    }

    BandPassResonator& filter() noexcept { return resonator; }

    void endStretch (const float* filtered, std::ptrdiff_t stride, float* out, int numSamples)
    {
        replaceNoiseParts ([&] (int k, float amplitude) { return filtered[k * stride] * amplitude * 1.2f; });
        finish (out, numSamples);
    }

private:
    float noisePart (float n) { return resonator.process (n * noiseScale) * noiseAmplitude * 1.2f; }

    // The resonated noise carries about a tenth of the body's energy (measured), at any decay and rate.
    static constexpr float noiseEnergy = 0.11f;
    static constexpr float resonatorCentre = 1000.0f;
    static constexpr float resonatorQ = std::bit_cast<float> (0x3F0CCCCCu); // just below 0.55

    BandPassResonator resonator; // follows the rate; set up per hit, not per sample
    float noiseScale = 1.0f;
};
