#pragma once

#include "dsp/DecayingDrumVoice.h"

// A sine that starts sweepHz above its resting pitch and falls back to it. Kick, toms, congas and claves
// differ only in these numbers; their tone sets how far the pitch sweeps, from none to twice the basic depth.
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
    }

    void trigger (float velocity) override
    {
        const auto sr = static_cast<float> (sampleRate);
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
        const auto out = drumSine (phase) * amplitude;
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
};
