#include "Limiter.h"

#include <algorithm>
#include <cmath>

void Limiter::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    // 1.5 ms, but never less than one sample at very low rates.
    lookahead = std::max (1, static_cast<int32_t> (sampleRate * 0.0015));
    delayLeft.assign (static_cast<size_t> (lookahead), 0.0f);
    delayRight.assign (static_cast<size_t> (lookahead), 0.0f);

    // -5: the gain covers all but 0.7 % (e^-5) of a step within the look-ahead.
    attackCoefficient = 1.0f - std::exp (-5.0f / static_cast<float> (lookahead));
    releaseCoefficient = 1.0f - std::exp (-1.0f / ((releaseTimeMs * 0.001f) * static_cast<float> (sampleRate)));

    reset();
}

void Limiter::reset()
{
    std::fill (delayLeft.begin(), delayLeft.end(), 0.0f);
    std::fill (delayRight.begin(), delayRight.end(), 0.0f);
    writePosition = 0;
    gain = 1.0f;
    heldGain = 1.0f;
    holdCounter = 0;
}

void Limiter::process (juce::AudioBuffer<float>& buffer)
{
    if (delayLeft.empty() || buffer.getNumChannels() < 1)
        return;

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr;

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto xl = left[i];
        const auto xr = right != nullptr ? right[i] : xl;
        const auto peak = std::max (std::abs (xr), std::abs (xl));

        auto target = peak > threshold ? threshold / peak : 1.0f;

        if (heldGain >= target)
        {
            holdCounter = lookahead;
            heldGain = target;
        }
        else
        {
            // Stops at 0 rather than running down forever; 0 and below mean the same.
            if (holdCounter > 0)
                --holdCounter;

            if (holdCounter > 0)
                target = heldGain;
            else
                heldGain = target;
        }

        const auto k = gain > target ? attackCoefficient : releaseCoefficient;
        gain = (target - gain) * k + gain;

        const auto position = static_cast<size_t> (writePosition);
        const auto dl = delayLeft[position];
        const auto dr = delayRight[position];
        delayLeft[position] = xl;
        delayRight[position] = xr;
        writePosition = (writePosition + 1) % lookahead;

        left[i] = std::min (std::max (gain * dl, -threshold), threshold);

        if (right != nullptr)
            right[i] = std::min (std::max (gain * dr, -threshold), threshold);
    }
}
