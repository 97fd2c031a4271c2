#include "dsp/PolyBLEPOscillator.h"

#include <algorithm>
#include <cmath>

void PolyBLEPOscillator::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    phase = 0.0;
    phaseIncrement = static_cast<double> (frequency) / sampleRate;
}

void PolyBLEPOscillator::reset() { phase = 0.0; }

void PolyBLEPOscillator::setFrequency (float hz)
{
    frequency = hz;
    phaseIncrement = static_cast<double> (hz) / sampleRate;
}

void PolyBLEPOscillator::setPulseWidth (float width) { pulseWidth = std::clamp (width, 0.01f, 0.99f); }

void PolyBLEPOscillator::setWaveform (int index) { waveform = index; }

void PolyBLEPOscillator::resetPhase() { phase = 0.0; }

float PolyBLEPOscillator::polyBlep (float t, float dt) noexcept
{
    if (dt <= 0.0f)
        return 0.0f;

    if (t < dt)
    {
        const float x = t / dt;
        return x + x - x * x - 1.0f;
    }

    if (t > 1.0f - dt)
    {
        const float x = (t - 1.0f) / dt;
        return x * x + x + x + 1.0f;
    }

    return 0.0f;
}

float PolyBLEPOscillator::process()
{
    const auto t = static_cast<float> (phase);
    const auto dt = static_cast<float> (phaseIncrement);
    float out = 0.0f;

    switch (waveform)
    {
        case Saw:
            // The saw's only edge falls at phase 0.
            out = (t + t) - 1.0f;
            out -= polyBlep (t, dt);
            break;

        case Sine:
            out = std::sin (t * 6.2831855f);
            break;

        case Pulse:
            out = t < pulseWidth ? 1.0f : -1.0f;
            out += polyBlep (t, dt);
            out -= polyBlep (std::fmod ((1.0f - pulseWidth) + t, 1.0f), dt);
            break;

        case Square:
            out = t < 0.5f ? 1.0f : -1.0f;
            out += polyBlep (t, dt);
            out -= polyBlep (std::fmod (t + 0.5f, 1.0f), dt);
            break;

        default:
            break;
    }

    phase += phaseIncrement;
    if (phase >= 1.0)
    {
        phase -= 1.0;
        // Only a pitch above the sample rate gets here (the top MIDI note tuned up two octaves at 44.1 kHz);
        // without it the phase would climb for as long as the note lasts.
        if (phase >= 1.0)
            phase -= std::floor (phase);
    }

    return out;
}
