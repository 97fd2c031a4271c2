/*
 * Applies one of four waveshaping curves to every channel in place and blends the result with the
 * dry sample. Drive and mix are one-pole smoothers that share a 10 ms coefficient set in prepare;
 * setters only move their targets, and process steps them toward those targets. A block with both
 * settled, mix exactly +0, soft clip and a finite drive skips the curve.
 */
#include "dsp/Distortion.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

void Distortion::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    // Set before the snap, so the first block after prepare starts at the targets rather than
    // gliding from old values.
    drive.coefficient = mix.coefficient = OnePoleSmoother::coefficientFor (sampleRate, 10.0f);
    snapSmoothing();
}

void Distortion::reset() {}

void Distortion::snapSmoothing() noexcept
{
    drive.snapToTarget();
    mix.snapToTarget();
}

void Distortion::setMix (float newMix)
{
    mix.target = std::clamp (newMix, 0.0f, 1.0f);
}

void Distortion::setDrive (float newDrive) noexcept
{
    drive.target = std::max (1.0f, newDrive);
}

void Distortion::setMode (int newMode) noexcept
{
    mode = newMode;
}

float Distortion::shape (float x, int curve) noexcept
{
    switch (curve)
    {
        case Tanh:     return std::tanh (x);
        case HardClip: return std::clamp (x, -1.0f, 1.0f);
        // Odd-symmetric around zero, approaching ±1; for example x = 1 gives 1 - e^-1 ≈ 0.632.
        case SoftClip: return x >= 0.0f ? 1.0f - std::exp (-x) : std::exp (x) - 1.0f;
        case SineFold: return std::sin (x * 3.1415927f);
        default:       return 0.0f;
    }
}

void Distortion::process (juce::AudioBuffer<float>& buffer)
{
    const int channels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();
    const bool settled = drive.isSettled() && mix.isSettled();

    // Fully dry through the soft clip (the synth's insert at rest): the shaped sample is weighted by +0, and
    // adding that +0 or -0 gives exactly the sample plus +0, without working out the curve.
    if (settled && std::bit_cast<uint32_t> (mix.current) == 0 && mode == SoftClip && std::isfinite (drive.current))
    {
        for (int channel = 0; channel < channels; ++channel)
        {
            auto* samples = buffer.getWritePointer (channel);
            for (int i = 0; i < numSamples; ++i)
                samples[i] = samples[i] + 0.0f;
        }
        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        // Stepped once per sample, outside the channel loop, so every channel at sample i gets the
        // same gain and blend.
        const auto g = drive.step();
        const auto wet = mix.step();
        const auto dry = 1.0f - wet;
        for (int channel = 0; channel < channels; ++channel)
        {
            auto* samples = buffer.getWritePointer (channel);
            const auto s = samples[i];
            samples[i] = dry * s + wet * shape (s * g, mode);
        }
    }
}
