#pragma once

#include "dsp/BandLimitedSteps.h"
#include "dsp/DSPModule.h"

#include <bit>
#include <cmath>
#include <cstdint>

// Saw, sine, pulse and square. Every edge is smoothed by a band-limited step placed at its exact position between
// samples (see BandLimitedSteps), so nothing above half the rate folds back; the output lags the phase by
// BandLimitedSteps::latency samples.
class PolyBLEPOscillator : public DSPModule
{
    double sampleRate = 44100.0;
    double phase = 0.0;          // [0, 1)
    double phaseIncrement = 0.0; // cycles per sample; double so long notes keep their pitch
    float frequency = 440.0f;
    float incrementFrequency = 0.0f; // the frequency phaseIncrement was worked out for
    float pulseWidth = 0.5f;     // [0.01, 0.99]
    int32_t waveform = 0;        // 0 saw, 1 sine, 2 pulse, 3 square, anything else silence
    BandLimitedSteps steps;
    int32_t shapeWaveform = 0;   // waveform and width of the sample taken last, to catch a jump when they change
    float shapeWidth = 0.5f;

public:
    enum Waveform : int32_t { Saw = 0, Sine = 1, Pulse = 2, Square = 3 };

    PolyBLEPOscillator() { reset(); }

    void prepare (double newSampleRate, int maximumBlockSize) override;
    void reset() override;

    // Inline, with process: the voice takes both every sample.
    void setFrequency (float hz)
    {
        frequency = hz;
        // The voice sets its pitch every sample; it seldom moves, and the division is not free.
        if (std::bit_cast<uint32_t> (hz) == std::bit_cast<uint32_t> (incrementFrequency))
            return;
        incrementFrequency = hz;
        phaseIncrement = static_cast<double> (hz) / sampleRate;
    }

    void setPulseWidth (float width);
    void setWaveform (int index);

    float process()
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

    void resetPhase();

    // The waveform before band-limiting, at a phase in cycles, [0, 1).
    static float naiveSample (int waveform, float pulseWidth, double phase) noexcept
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

    static constexpr int latency = BandLimitedSteps::latency;

    double getPhase() const noexcept { return phase; }
    double getPhaseIncrement() const noexcept { return phaseIncrement; }
    float getFrequency() const noexcept { return frequency; }
    float getPulseWidth() const noexcept { return pulseWidth; }
    int getWaveform() const noexcept { return waveform; }
};
