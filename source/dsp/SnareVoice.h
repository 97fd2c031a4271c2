#pragma once

#include "dsp/BandPassResonator.h"
#include "dsp/ToneAndNoiseDrum.h"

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
        start (velocity, toneSamples, toneSamples * 0.8f);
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
        return renderWith (out, numSamples, 0.7f, [this] (float n)
                           { return resonator.process (n * noiseScale) * noiseAmplitude * 1.2f; });
    }

private:
    static constexpr float resonatorCentre = 1000.0f;
    static constexpr float resonatorQ = std::bit_cast<float> (0x3F0CCCCCu); // just below 0.55

    BandPassResonator resonator; // follows the rate; set up per hit, not per sample
    float noiseScale = 1.0f;
};
