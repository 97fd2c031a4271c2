#pragma once

#include "dsp/DecayingDrumVoice.h"

#include <algorithm>
#include <array>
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

        // The sine's first crest comes a quarter of its first cycle in; a short hit has already decayed by then, and
        // it ends 96 dB under that crest rather than under where it started.
        const auto quarterCycle = sr / (4.0f * (frequency + pitchEnvelope * shape.sweepHz));
        hitPeaksAt (amplitude * std::pow (amplitudeMultiplier, quarterCycle));
        pitchMultiplier = sweepCache (sr, [this] (float rate) { return std::exp (-4.6f / (rate * shape.sweepSeconds)); });
    }

    void setTune (float semitones) override { frequency = shape.restingHz * tuningCache (semitones, drumTuningRatio); }

    float process() override
    {
        float out;
        render (&out, 1);
        return out;
    }

    // The next numSamples samples, the same as that many calls of process(). Returns how many of them the hit
    // sounded for; the rest are zeros.
    int render (float* out, int numSamples)
    {
        int done = 0;

        while (done < numSamples && active)
        {
            const auto n = renderChunk (out + done, std::min (numSamples - done, chunk));
            done += n;
        }

        std::fill (out + done, out + numSamples, 0.0f);
        return done;
    }

protected:
    explicit SweptSineDrum (Shape s) : shape (s), frequency (s.restingHz) {}

private:
    static constexpr int chunk = 64;

    // The envelopes and phases run sample by sample; the sines, which need none of each other, then go over the
    // chunk in one loop the compiler vectorises.
    int renderChunk (float* out, int numSamples)
    {
        std::array<double, chunk> phases, fadePhases;
        std::array<float, chunk> amplitudes, fadeGains;
        int n = 0, fading = 0;

        // Locals, so the state stays in registers rather than going back to memory every sample.
        auto envelope = pitchEnvelope, gain = amplitude;
        auto p = phase;

        while (n < numSamples)
        {
            envelope *= pitchMultiplier;
            advanceDrumPhase (p, frequency + envelope * shape.sweepHz, sampleRate);
            gain *= amplitudeMultiplier;
            phases[(size_t) n] = p;
            amplitudes[(size_t) n] = gain;

            if (fadeLeft > 0)
            {
                // Smoothstep from 1 to 0: the fade bends neither the old hit's slope at its start nor at its end.
                const auto t = static_cast<float> (fadeLeft) / static_cast<float> (fadeLength + 1);
                advanceDrumPhaseBy (fadePhase, fadeIncrement);
                fadePhases[(size_t) n] = fadePhase;
                fadeGains[(size_t) n] = t * t * (3.0f - 2.0f * t);
                fading = n + 1; // a fade starts only at a trigger, so it covers the chunk's first samples
                --fadeLeft;
            }

            ++n;

            if (fadeLeft == 0 && gain < silence)
            {
                active = false;
                gain = 0.0f;
                break;
            }
        }

        pitchEnvelope = envelope;
        amplitude = gain;
        phase = p;

        for (int i = 0; i < n; ++i)
            out[i] = drumSine (phases[(size_t) i]) * amplitudes[(size_t) i];
        for (int i = 0; i < fading; ++i)
            out[i] += drumSine (fadePhases[(size_t) i]) * fadeAmplitude * fadeGains[(size_t) i];
        return n;
    }

    Shape shape; // fixed at construction; not const, so a voice can be copied back over itself
    float frequency;
    double phase = 0.0;
    float pitchEnvelope = 0.0f;
    float pitchMultiplier = 0.999f;
    DrumSettingCache sweepCache;

    // The hit a retrigger cut short, fading out: its phase, pitch and amplitude when it was cut.
    double fadePhase = 0.0;
    double fadeIncrement = 0.0;
    float fadeAmplitude = 0.0f;
    int32_t fadeLeft = 0;
    int32_t fadeLength = 1;
};
