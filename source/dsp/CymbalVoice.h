#pragma once

#include "dsp/BandPassResonator.h"
#include "dsp/DecayingDrumVoice.h"
#include "dsp/SquareBank.h"

#include <algorithm>
#include <array>
#include <cstddef>

// The hat's six squares through a bright and a mid resonator, with a long decay.
class CymbalVoice final : public DecayingDrumVoice
{
public:
    void prepare (double newSampleRate, int maximumBlockSize) override
    {
        squares.restart();
        DecayingDrumVoice::prepare (newSampleRate, maximumBlockSize);
    }

    // The squares run on freely from hit to hit; only prepare lines them up again.
    void reset() override
    {
        DecayingDrumVoice::reset();
        bright.reset();
        mid.reset();
    }

    void trigger (float velocity) override
    {
        start (velocity, (decay + decay) * static_cast<float> (sampleRate), toneLevel);
        squares.setRate (sampleRate);
        bright.setUp (brightCentre, brightQ, sampleRate);
        mid.setUp (midCentre, midQ, sampleRate);
    }

    void setTune (float semitones) override { squares.tune (tuningCache (semitones, drumTuningRatio)); }

    void setTone (float amount) override
    {
        DecayingDrumVoice::setTone (amount);
        const auto ratio = toneCache (tone, drumToneRatio);
        brightCentre = nominalBrightCentre * ratio;
        midCentre = nominalMidCentre * ratio;
        // As the hats': about 3 dB an octave made up.
        toneLevel = toneLevelCache (tone, [] (float t) { return drumToneLevelGain (t, -3.03f, 0.04f); });
    }

    float process() override
    {
        if (! active)
            return 0.0f;

        const auto x = squares.next();
        const auto b1 = bright.process (x);
        const auto b2 = mid.process (x);
        const auto out = (b1 * 0.6f + b2 * 0.4f) * amplitude;
        amplitude *= amplitudeMultiplier;
        stopIfSilent();
        return out;
    }

    // render() in three passes, as the hats' (see HiHatVoice): beginStretch writes the input of both resonators,
    // the bright one's at input[0], input[stride], ... and the mid one's one float further on.
    static constexpr int stretchLength = 128;

    int beginStretch (float* input, std::ptrdiff_t stride, int numSamples)
    {
        int count = 0;
        auto a = amplitude;
        while (active && count < numSamples)
        {
            stretchAmplitudes[(size_t) count++] = a;
            a *= amplitudeMultiplier;
            if (a < silence)
            {
                active = false;
                a = 0.0f;
            }
        }
        amplitude = a;
        squares.render (input, stride, count);
        for (int k = 0; k < count; ++k)
            input[k * stride + 1] = input[k * stride];
        return count;
    }

    BandPassResonator& brightFilter() noexcept { return bright; }
    BandPassResonator& midFilter() noexcept { return mid; }

    // brightOut and midOut are the two resonators' outputs, each every stride floats.
    void endStretch (const float* brightOut, const float* midOut, std::ptrdiff_t stride, int count, float* out,
                     int numSamples) const
    {
        for (int k = 0; k < count; ++k)
            out[k] = (brightOut[k * stride] * 0.6f + midOut[k * stride] * 0.4f) * stretchAmplitudes[(size_t) k];
        std::fill (out + count, out + numSamples, 0.0f);
    }

private:
    static constexpr float nominalBrightCentre = 8000.0f;
    static constexpr float brightQ = 0.3f;
    static constexpr float nominalMidCentre = 3000.0f;
    static constexpr float midQ = 0.5f;

    SquareBank<6> squares { hatSquareFrequencies };
    float brightCentre = nominalBrightCentre; // the tone moves both up or down an octave
    float midCentre = nominalMidCentre;
    BandPassResonator bright; // both follow the rate; set up per hit, not per sample
    BandPassResonator mid;
    float toneLevel = 1.0f;
    DrumSettingCache toneCache, toneLevelCache;
    std::array<float, stretchLength> stretchAmplitudes;
};
