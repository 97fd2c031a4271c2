#pragma once

#include "dsp/BandPassResonator.h"
#include "dsp/DecayingDrumVoice.h"
#include "dsp/SquareBank.h"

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
        start (velocity, static_cast<float> (sampleRate) * (decay * (open ? 0.5f : 0.05f)));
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

private:
    static constexpr float nominalCentre = 10000.0f;
    static constexpr float resonatorQ = std::bit_cast<float> (0x3DCCCCC8u); // just below 0.1

    bool open;
    SquareBank<6> squares { hatSquareFrequencies };
    float resonatorCentre = nominalCentre; // the tone moves it up or down an octave
    BandPassResonator resonator; // follows the rate; set up per hit, not per sample
    DrumSettingCache toneCache, chokeCache;
};
