#include "dsp/Limiter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace
{
// Exactly +0: the only input that leaves a resting limiter as it is, bit for bit.
bool isPositiveZero (float x) noexcept { return std::bit_cast<uint32_t> (x) == 0; }

bool allPositiveZero (const float* samples, int numSamples) noexcept
{
    return std::all_of (samples, samples + numSamples, isPositiveZero);
}
} // namespace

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
    silentRun = lookahead;
}

bool Limiter::isAtRest() const noexcept
{
    // An empty line, no hold running and a gain that one more release step would not move: silence in gives the
    // same silence out and changes nothing but the place in the line.
    return silentRun >= lookahead && threshold > 0.0f && holdCounter == lookahead
        && std::bit_cast<uint32_t> (heldGain) == std::bit_cast<uint32_t> (1.0f) && gain <= 1.0f
        && std::bit_cast<uint32_t> ((1.0f - gain) * releaseCoefficient + gain) == std::bit_cast<uint32_t> (gain);
}

void Limiter::process (juce::AudioBuffer<float>& buffer)
{
    if (delayLeft.empty() || buffer.getNumChannels() < 1)
        return;

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr;
    const auto numSamples = buffer.getNumSamples();

    if (isAtRest() && allPositiveZero (left, numSamples) && (right == nullptr || allPositiveZero (right, numSamples)))
    {
        writePosition = static_cast<int32_t> ((writePosition + static_cast<int64_t> (numSamples)) % lookahead);
        return;
    }

    for (int i = 0; i < numSamples; ++i)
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
        silentRun = isPositiveZero (xl) && isPositiveZero (xr) ? std::min (silentRun + 1, lookahead) : 0;

        if (++writePosition == lookahead)
            writePosition = 0;

        left[i] = std::min (std::max (gain * dl, -threshold), threshold);

        if (right != nullptr)
            right[i] = std::min (std::max (gain * dr, -threshold), threshold);
    }
}
