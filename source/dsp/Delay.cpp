#include "dsp/Delay.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace
{
// Exactly +0: the only input that leaves an empty delay empty, bit for bit.
bool isPositiveZero (float x) noexcept { return std::bit_cast<uint32_t> (x) == 0; }

bool allPositiveZero (const float* samples, int numSamples) noexcept
{
    return std::all_of (samples, samples + numSamples, isPositiveZero);
}
} // namespace

void Delay::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    const auto length = static_cast<size_t> (std::max (0.0, sampleRate * 2.0));
    bufferLeft.resize (length, 0.0f);
    bufferRight.resize (length, 0.0f);
    writePosition = 0;
    fadeLength = std::max (1, static_cast<int32_t> (sampleRate * 0.02));
    loopCoefficient = 1.0f - std::exp ((dampingFrequency / static_cast<float> (sampleRate)) * -6.2831855f);
    readDelay = fadeFromDelay = targetDelay();
    fadeLeft = 0;

    // A line kept from an earlier preparation may still hold echoes.
    const auto empty = allPositiveZero (bufferLeft.data(), (int) length) && allPositiveZero (bufferRight.data(), (int) length);
    silentRun = empty ? static_cast<int32_t> (length) : 0;
}

void Delay::reset()
{
    std::fill (bufferLeft.begin(), bufferLeft.end(), 0.0f);
    std::fill (bufferRight.begin(), bufferRight.end(), 0.0f);
    writePosition = 0;
    filterLeft = 0.0f;
    filterRight = 0.0f;
    silentRun = static_cast<int32_t> (bufferLeft.size());
    readDelay = fadeFromDelay = targetDelay();
    fadeLeft = 0;
}

int32_t Delay::targetDelay() const noexcept
{
    const auto length = static_cast<int> (bufferLeft.size());
    return std::clamp (static_cast<int> (static_cast<double> (delayTime) * sampleRate), 1, std::max (1, length - 1));
}

bool Delay::isEmpty() const noexcept
{
    return silentRun >= static_cast<int32_t> (bufferLeft.size()) && isPositiveZero (filterLeft) && isPositiveZero (filterRight)
        && std::isfinite (feedback) && std::isfinite (mix);
}

void Delay::setMix (float newMix)
{
    mix = std::clamp (newMix, 0.0f, 1.0f);
}

void Delay::setDelayTime (float seconds) noexcept
{
    delayTime = std::clamp (seconds, 0.001f, 2.0f);
}

void Delay::setFeedback (float amount) noexcept
{
    feedback = std::clamp (amount, 0.0f, 0.95f);
}

bool Delay::isResting() const noexcept
{
    // With denormals flushed, the loop filter can stop short of zero: a value so small that the filter's step and
    // its feedback are flushed away stays there for ever without changing anything the line or the output get.
    const auto stays = [this] (float filter)
    {
        return std::bit_cast<uint32_t> ((0.0f - filter) * loopCoefficient + filter) == std::bit_cast<uint32_t> (filter)
            && isPositiveZero (filter * feedback + 0.0f);
    };
    return silentRun >= static_cast<int32_t> (bufferLeft.size()) && std::isfinite (feedback) && std::isfinite (mix)
        && stays (filterLeft) && stays (filterRight);
}

bool Delay::passSilence (int numSamples) noexcept
{
    const auto length = static_cast<int> (bufferLeft.size());
    if (length < 2)
        return true; // process would leave the silence alone

    numSamples = std::max (0, numSamples);
    const auto target = targetDelay();

    if (isEmpty())
    {
        readDelay = target;
        fadeLeft = 0;
    }
    else if (isResting())
    {
        // Only the crossfade's count moves on, sample by sample as process would move it.
        for (int remaining = numSamples; remaining > 0;)
        {
            if (fadeLeft == 0 && readDelay != target)
            {
                fadeFromDelay = readDelay;
                readDelay = target;
                fadeLeft = fadeLength;
            }
            if (fadeLeft == 0)
                break;
            const auto step = std::min (fadeLeft, remaining);
            fadeLeft -= step;
            remaining -= step;
        }
    }
    else
    {
        return false;
    }

    writePosition = static_cast<int32_t> ((writePosition + static_cast<int64_t> (numSamples)) % length);
    return true;
}

void Delay::process (juce::AudioBuffer<float>& buffer)
{
    const auto length = static_cast<int> (bufferLeft.size());

    // Never prepared (or a rate too low for a two-sample line): nothing to delay with.
    if (length < 2 || buffer.getNumChannels() < 1)
        return;

    const auto a = loopCoefficient;
    const auto dry = 1.0f - mix;

    auto* left = buffer.getWritePointer (0);
    const auto stereo = buffer.getNumChannels() > 1;
    auto* right = stereo ? buffer.getWritePointer (1) : left;
    const auto numSamples = buffer.getNumSamples();
    const auto target = targetDelay();

    // An empty line sounds the same through any tap: a new time takes effect at once.
    const auto empty = isEmpty();
    if (empty)
    {
        readDelay = target;
        fadeLeft = 0;
    }

    // Silence into a resting line comes out as the same silence and writes only zeros: just move on.
    if ((empty || isResting()) && allPositiveZero (left, numSamples) && allPositiveZero (right, numSamples)
        && passSilence (numSamples))
        return;

    const auto tap = [&] (int32_t delaySamples)
    {
        auto readPosition = writePosition - delaySamples;
        if (readPosition < 0)
            readPosition += length;
        return static_cast<size_t> (readPosition);
    };

    for (int i = 0; i < numSamples; ++i)
    {
        // One crossfade at a time; a time that changed meanwhile starts the next one when it ends.
        if (fadeLeft == 0 && readDelay != target)
        {
            fadeFromDelay = readDelay;
            readDelay = target;
            fadeLeft = fadeLength;
        }

        const auto to = tap (readDelay);
        auto yl = bufferLeft[to];
        auto yr = bufferRight[to];

        if (fadeLeft > 0)
        {
            const auto from = tap (fadeFromDelay);
            const auto w = static_cast<float> (fadeLeft) / static_cast<float> (fadeLength + 1);
            yl += (bufferLeft[from] - yl) * w;
            yr += (bufferRight[from] - yr) * w;
            --fadeLeft;
        }

        filterLeft = (yl - filterLeft) * a + filterLeft;
        filterRight = (yr - filterRight) * a + filterRight;

        const auto wl = filterLeft * feedback + left[i];
        const auto wr = filterRight * feedback + right[i];
        bufferLeft[static_cast<size_t> (writePosition)] = wl;
        bufferRight[static_cast<size_t> (writePosition)] = wr;
        silentRun = isPositiveZero (wl) && isPositiveZero (wr) ? std::min (silentRun + 1, length) : 0;

        // A mono channel is blended once; blending it as both sides would scale its dry part twice.
        left[i] = dry * left[i] + yl * mix;
        if (stereo)
            right[i] = dry * right[i] + yr * mix;

        if (++writePosition == length)
            writePosition = 0;
    }
}
