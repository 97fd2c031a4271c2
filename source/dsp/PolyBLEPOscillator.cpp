#include "dsp/PolyBLEPOscillator.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

void PolyBLEPOscillator::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    phaseIncrement = static_cast<double> (frequency) / sampleRate;
    incrementFrequency = frequency;
    reset();
}

void PolyBLEPOscillator::reset()
{
    phase = 0.0;
    shapeWaveform = waveform;
    shapeWidth = pulseWidth;
    // As if the wave had rested on its first value: the first note starts without a jump.
    steps.reset (naiveSample (waveform, pulseWidth, 0.0));
}

void PolyBLEPOscillator::setFrequency (float hz)
{
    frequency = hz;
    // The voice sets its pitch every sample; it seldom moves, and the division is not free.
    if (std::bit_cast<uint32_t> (hz) == std::bit_cast<uint32_t> (incrementFrequency))
        return;
    incrementFrequency = hz;
    phaseIncrement = static_cast<double> (hz) / sampleRate;
}

void PolyBLEPOscillator::setPulseWidth (float width) { pulseWidth = std::clamp (width, 0.01f, 0.99f); }

void PolyBLEPOscillator::setWaveform (int index) { waveform = index; }

void PolyBLEPOscillator::resetPhase() { reset(); }

float PolyBLEPOscillator::naiveSample (int waveform, float pulseWidth, double phase) noexcept
{
    // The pulse edges are found in double precision, so the levels are decided there too: a phase that rounds up to
    // the width in single precision must not switch a sample before its edge is placed.
    const auto t = static_cast<float> (phase);
    switch (waveform)
    {
        case Saw: return (t + t) - 1.0f;
        case Sine: return std::sin (t * 6.2831855f);
        // Centred on zero at every width (its edges still jump by 2), so a narrow pulse carries no offset.
        case Pulse: return phase < static_cast<double> (pulseWidth) ? 2.0f - 2.0f * pulseWidth : -2.0f * pulseWidth;
        case Square: return phase < 0.5 ? 1.0f : -1.0f;
        default: return 0.0f;
    }
}

float PolyBLEPOscillator::process()
{
    const auto naive = naiveSample (waveform, pulseWidth, phase);

    // A new waveform or pulse width can move the wave between two samples: that jump is band-limited too.
    if (waveform != shapeWaveform || pulseWidth != shapeWidth)
    {
        const auto before = naiveSample (shapeWaveform, shapeWidth, phase);
        if (naive != before)
            steps.addStep (1.0f, naive - before);
        shapeWaveform = waveform;
        shapeWidth = pulseWidth;
    }

    const auto out = steps.next (naive);

    // Edges between this sample and the next, each at its exact place.
    const auto increment = phaseIncrement;
    const auto end = phase + increment;
    const auto fractionTo = [&] (double edge) { return static_cast<float> ((edge - phase) / increment); };

    if (increment > 0.0)
    {
        switch (waveform)
        {
            case Saw:
                if (end >= 1.0)
                    steps.addStep (fractionTo (1.0), -2.0f);
                break;

            case Pulse:
            case Square:
            {
                const double width = waveform == Square ? 0.5 : static_cast<double> (pulseWidth);
                if (phase < width && end >= width)
                    steps.addStep (fractionTo (width), -2.0f);
                if (end >= 1.0)
                    steps.addStep (fractionTo (1.0), 2.0f);
                if (end >= 1.0 + width)
                    steps.addStep (fractionTo (1.0 + width), -2.0f);
                break;
            }

            default:
                break;
        }
    }

    phase = end;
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
