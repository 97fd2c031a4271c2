#pragma once

#include "dsp/DecayingDrumVoice.h"

#include <cstdint>

// A sine that starts sweepHz above its resting pitch and falls back to it. Kick, toms, congas and claves
// differ only in these numbers; their tone sets how far the pitch sweeps, from none to twice the basic depth. A hit
// on a ringing voice starts the new sine from phase 0 as always, while the old
// one carries on at its last pitch and fades out over 5 ms under it, so the retrigger does not jump.
class SweptSineDrum : public DecayingDrumVoice
{
public:
    struct Shape
    {
        float restingHz;
        float decaySeconds; // to 1% at the longest decay setting
        float sweepHz;
        float sweepSeconds; // until the sweep is down to 1%
    };

    void reset() override
    {
        DecayingDrumVoice::reset();
        phase = 0.0;
        pitchEnvelope = 0.0f;
        fadeLeft = 0;
    }

    void trigger (float velocity) override
    {
        const auto sr = static_cast<float> (sampleRate);

        if (active)
        {
            fadePhase = phase;
            fadeIncrement = drumPhaseIncrement (frequency + pitchEnvelope * shape.sweepHz, sampleRate);
            fadeLength = std::max (1, static_cast<int32_t> (sampleRate * 0.005));
            fadeLeft = fadeLength;
            fadeAmplitude = amplitude;
        }

        start (velocity, (decay * shape.decaySeconds) * sr);
        phase = 0.0;
        pitchEnvelope = tone + tone; // the tone sets the sweep's depth, all of it at the middle
        pitchMultiplier = std::exp (-4.6f / (sr * shape.sweepSeconds));
    }

    void setTune (float semitones) override { frequency = shape.restingHz * drumTuningRatio (semitones); }

    float process() override
    {
        if (! active)
            return 0.0f;

        pitchEnvelope *= pitchMultiplier;
        advanceDrumPhase (phase, frequency + pitchEnvelope * shape.sweepHz, sampleRate);
        amplitude *= amplitudeMultiplier;
        auto out = drumSine (phase) * amplitude;

        if (fadeLeft > 0)
        {
            // Smoothstep from 1 to 0: the fade bends neither the old hit's slope at its start nor at its end.
            const auto t = static_cast<float> (fadeLeft) / static_cast<float> (fadeLength + 1);
            advanceDrumPhaseBy (fadePhase, fadeIncrement);
            out += drumSine (fadePhase) * fadeAmplitude * (t * t * (3.0f - 2.0f * t));
            --fadeLeft;
        }

        if (fadeLeft == 0)
            stopIfSilent();
        return out;
    }

protected:
    explicit SweptSineDrum (Shape s) : shape (s), frequency (s.restingHz) {}

private:
    const Shape shape;
    float frequency;
    double phase = 0.0;
    float pitchEnvelope = 0.0f;
    float pitchMultiplier = 0.999f;

    // The hit a retrigger cut short, fading out: its phase, pitch and amplitude when it was cut.
    double fadePhase = 0.0;
    double fadeIncrement = 0.0;
    float fadeAmplitude = 0.0f;
    int32_t fadeLeft = 0;
    int32_t fadeLength = 1;
};
