#pragma once

#include "dsp/BandPassResonator.h"
#include "dsp/DecayingDrumVoice.h"
#include "dsp/SquareBank.h"

#include <algorithm>
#include <array>
#include <cstddef>

// Six detuned squares through a bright resonator. The closed and open hats are two instances; the closed one cuts
// the open one short through choke.
class HiHatVoice final : public DecayingDrumVoice
{
public:
    explicit HiHatVoice (bool isOpen) : open (isOpen) {}

    void prepare (double newSampleRate, int maximumBlockSize) override
    {
        squares.restart();
        DecayingDrumVoice::prepare (newSampleRate, maximumBlockSize);
    }

    // The squares run on freely from hit to hit; only prepare lines them up again.
    void reset() override
    {
        DecayingDrumVoice::reset();
        resonator.reset();
    }

    void trigger (float velocity) override
    {
        start (velocity, static_cast<float> (sampleRate) * (decay * (open ? 0.5f : 0.05f)), toneLevel);
        squares.setRate (sampleRate);
        resonator.setUp (resonatorCentre, resonatorQ, sampleRate);
    }

    // A ringing open hat falls to 1% within 5 ms (sooner if it was already dying faster); otherwise nothing happens.
    void choke()
    {
        if (open && active)
            amplitudeMultiplier = std::min (amplitudeMultiplier, chokeCache (static_cast<float> (sampleRate), [] (float rate)
                                                                             { return std::exp (-4.6f / (rate * 0.005f)); }));
    }

    void setTune (float semitones) override { squares.tune (tuningCache (semitones, drumTuningRatio)); }

    void setTone (float amount) override
    {
        DecayingDrumVoice::setTone (amount);
        resonatorCentre = nominalCentre * toneCache (tone, drumToneRatio);
        // A higher resonator passes less of the squares, about 2.8 dB an octave (measured): made up, so the tone
        // moves the colour and not the level.
        toneLevel = toneLevelCache (tone, [] (float t) { return drumToneLevelGain (t, -2.77f, -0.15f); });
    }

    float process() override
    {
        if (! active)
            return 0.0f;

        const auto x = squares.next();
        const auto b = resonator.process (x);
        amplitude *= amplitudeMultiplier;
        const auto out = amplitude * b;
        stopIfSilent();
        return out;
    }

    // render() in three passes, for a kit that runs several voices' resonators side by side (ResonatorLanes):
    // beginStretch puts the resonator's input for every sample the hit still sounds into input[0], input[stride],
    // ... and returns how many those are (at most stretchLength); the caller runs filter() over them; endStretch
    // takes its outputs and gives the voice's samples, zeros after the hit.
    static constexpr int stretchLength = 128;

    int beginStretch (float* input, std::ptrdiff_t stride, int numSamples)
    {
        int count = 0;
        auto a = amplitude;
        while (active && count < numSamples)
        {
            a *= amplitudeMultiplier;
            stretchAmplitudes[(size_t) count++] = a;
            if (a < silence)
            {
                active = false;
                a = 0.0f;
            }
        }
        amplitude = a;
        squares.render (input, stride, count);
        return count;
    }

    BandPassResonator& filter() noexcept { return resonator; }

    void endStretch (const float* filtered, std::ptrdiff_t stride, int count, float* out, int numSamples) const
    {
        for (int k = 0; k < count; ++k)
            out[k] = stretchAmplitudes[(size_t) k] * filtered[k * stride];
        std::fill (out + count, out + numSamples, 0.0f);
    }

private:
    static constexpr float nominalCentre = 10000.0f;
    static constexpr float resonatorQ = std::bit_cast<float> (0x3DCCCCC8u); // just below 0.1

    bool open;
    SquareBank<6> squares { hatSquareFrequencies };
    float resonatorCentre = nominalCentre; // the tone moves it up or down an octave
    BandPassResonator resonator; // follows the rate; set up per hit, not per sample
    float toneLevel = 1.0f;
    DrumSettingCache toneCache, toneLevelCache, chokeCache;
    std::array<float, stretchLength> stretchAmplitudes;
};
