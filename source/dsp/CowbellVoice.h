#pragma once

#include "dsp/BandPassResonator.h"
#include "dsp/DecayingDrumVoice.h"
#include "dsp/SquareBank.h"

// Two squares about a fifth apart through a mid resonator (the kit's band-pass, so its upper skirt is the same at
// every rate).
class CowbellVoice final : public DecayingDrumVoice
{
public:
    void reset() override
    {
        DecayingDrumVoice::reset();
        squares.restart();
        resonator.reset();
    }

    // Phases and resonator ring on into a retrigger.
    void trigger (float velocity) override
    {
        start (velocity, (decay * 0.3f) * static_cast<float> (sampleRate), toneLevel);
        squares.setRate (sampleRate);
        resonator.setUp (resonatorCentre, resonatorQ, sampleRate);
    }

    void setTune (float semitones) override { squares.tune (tuningCache (semitones, drumTuningRatio)); }

    void setTone (float amount) override
    {
        DecayingDrumVoice::setTone (amount);
        resonatorCentre = nominalCentre * toneCache (tone, drumToneRatio);
        // Below its middle the resonator slides under the two squares and loses them (measured -3.8 dB at the bottom,
        // +0.2 dB at the top): made up, so the tone moves the colour and not the level.
        toneLevel = toneLevelCache (tone, [] (float t) { return drumToneLevelGain (t, 1.98f, -1.83f); });
    }

    float process() override
    {
        if (! active)
            return 0.0f;

        const auto x = squares.next();
        const auto out = resonator.process (x) * amplitude;
        amplitude *= amplitudeMultiplier;
        stopIfSilent();
        return out;
    }

private:
    static constexpr float nominalCentre = 700.0f;
    static constexpr float resonatorQ = 0.4f;

    SquareBank<2> squares { { 540.0f, 800.0f } };
    float resonatorCentre = nominalCentre; // the tone moves it up or down an octave
    BandPassResonator resonator; // follows the rate; set up per hit, not per sample
    float toneLevel = 1.0f;
    DrumSettingCache toneCache, toneLevelCache;
};
