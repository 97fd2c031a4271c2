#include "dsp/Delay.h"

#include "dsp/OnePoleAtRate.h"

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
    if (sampleRate > 44100.0)
    {
        // The repeats keep the top they have at 44.1 kHz (see onePolePoleAtRate).
        loopCoefficient = 1.0f - onePolePoleAtRate (std::exp ((dampingFrequency / 44100.0f) * -6.2831855f), sampleRate);
    }
    else
    {
        loopCoefficient = 1.0f - std::exp ((dampingFrequency / static_cast<float> (sampleRate)) * -6.2831855f);
    }
    feedbackGlide.coefficient = OnePoleSmoother::coefficientFor (sampleRate, 7.0f); // 99 % of a move in 32 ms
    feedbackGlide.snapToTarget();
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
    feedbackGlide.snapToTarget();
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
    feedbackGlide.target = feedback;
}

bool Delay::isResting() const noexcept
{
    // With denormals flushed, the loop filter can stop short of zero: a value so small that the filter's step and
    // its feedback are flushed away stays there for ever without changing anything the line or the output get.
    const auto stays = [this] (float filter)
    {
        return std::bit_cast<uint32_t> ((0.0f - filter) * loopCoefficient + filter) == std::bit_cast<uint32_t> (filter)
            && isPositiveZero (filter * feedback + 0.0f) && isPositiveZero (filter * feedbackGlide.current + 0.0f);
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
        feedbackGlide.snapToTarget();
    }
    else if (isResting())
    {
        // Every feedback on the way flushes the loop's remainder to zero as well (see isResting).
        feedbackGlide.skip (numSamples);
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

    auto* left = buffer.getWritePointer (0);
    const auto stereo = buffer.getNumChannels() > 1;
    auto* right = stereo ? buffer.getWritePointer (1) : left;
    const auto numSamples = buffer.getNumSamples();
    const auto target = targetDelay();

    // An empty line sounds the same through any tap and any feedback: a new time or feedback takes effect at once.
    const auto empty = isEmpty();
    if (empty)
    {
        readDelay = target;
        fadeLeft = 0;
        feedbackGlide.snapToTarget();
    }

    // Silence into a resting line comes out as the same silence and writes only zeros: just move on.
    if ((empty || isResting()) && allPositiveZero (left, numSamples) && allPositiveZero (right, numSamples)
        && passSilence (numSamples))
        return;

    for (int i = 0; i < numSamples;)
    {
        // One crossfade at a time; a time that changed meanwhile starts the next one when it ends.
        if (fadeLeft == 0 && readDelay != target)
        {
            fadeFromDelay = readDelay;
            readDelay = target;
            fadeLeft = fadeLength;
        }

        // A run no longer than the taps' delays reads only what was written before it, and ends where the crossfade
        // does, so each stage below can take the run whole.
        auto run = std::min ({ numSamples - i, maxRun, static_cast<int> (readDelay) });
        if (fadeLeft > 0)
            run = std::min ({ run, static_cast<int> (fadeFromDelay), static_cast<int> (fadeLeft) });
        processRun (left + i, stereo ? right + i : nullptr, run);
        i += run;
    }
}

void Delay::processRun (float* left, float* right, int n) noexcept
{
    // Each stage does per sample what a plain loop over the samples does, in its order.
    alignas (16) float yl[maxRun], yr[maxRun], fl[maxRun], fr[maxRun];
    const auto length = static_cast<int> (bufferLeft.size());
    const auto a = loopCoefficient;
    const auto dry = 1.0f - mix;
    const auto* inRight = right != nullptr ? right : left; // a mono channel feeds both lines

    // Where the run's reads do not wrap they are taken in place, otherwise gathered into the scratch given.
    const auto read = [&] (int32_t delaySamples, float* scratchLeft, float* scratchRight) -> std::pair<const float*, const float*>
    {
        auto position = writePosition - delaySamples;
        if (position < 0)
            position += length;
        if (n <= length - position)
            return { bufferLeft.data() + position, bufferRight.data() + position };
        const auto first = length - position;
        std::copy_n (bufferLeft.data() + position, first, scratchLeft);
        std::copy_n (bufferRight.data() + position, first, scratchRight);
        std::copy_n (bufferLeft.data(), n - first, scratchLeft + first);
        std::copy_n (bufferRight.data(), n - first, scratchRight + first);
        return { scratchLeft, scratchRight };
    };

    alignas (16) float scratchLeft[maxRun], scratchRight[maxRun];
    auto [tapLeft, tapRight] = read (readDelay, scratchLeft, scratchRight);

    if (fadeLeft > 0)
    {
        // The run ends with the crossfade at the latest.
        alignas (16) float fromLeft[maxRun], fromRight[maxRun];
        const auto [xl, xr] = read (fadeFromDelay, fromLeft, fromRight);
        const auto from = fadeLeft;
        const auto span = static_cast<float> (fadeLength + 1);
        for (int k = 0; k < n; ++k)
        {
            const auto w = static_cast<float> (from - k) / span;
            yl[k] = tapLeft[k] + (xl[k] - tapLeft[k]) * w;
            yr[k] = tapRight[k] + (xr[k] - tapRight[k]) * w;
        }
        fadeLeft -= n;
        tapLeft = yl;
        tapRight = yr;
    }

    // The loop filter, the one recursion here.
    auto filteredLeft = filterLeft, filteredRight = filterRight;
    for (int k = 0; k < n; ++k)
    {
        filteredLeft = (tapLeft[k] - filteredLeft) * a + filteredLeft;
        filteredRight = (tapRight[k] - filteredRight) * a + filteredRight;
        fl[k] = filteredLeft;
        fr[k] = filteredRight;
    }
    filterLeft = filteredLeft;
    filterRight = filteredRight;

    // What goes back into the line; a feedback on its way to a new setting moves on every sample.
    if (feedbackGlide.isSettled())
    {
        const auto g = feedbackGlide.current;
        for (int k = 0; k < n; ++k)
        {
            fl[k] = fl[k] * g + left[k];
            fr[k] = fr[k] * g + inRight[k];
        }
    }
    else
    {
        for (int k = 0; k < n; ++k)
        {
            const auto g = feedbackGlide.step();
            fl[k] = fl[k] * g + left[k];
            fr[k] = fr[k] * g + inRight[k];
        }
    }

    int lastSound = -1;
    for (int k = 0; k < n; ++k)
        if (! isPositiveZero (fl[k]) || ! isPositiveZero (fr[k]))
            lastSound = k;
    silentRun = lastSound < 0 ? std::min (silentRun + n, length) : std::min (n - 1 - lastSound, length);

    // The blend before the writes: with a tap close to the line's length, the run writes over what it read.
    // A mono channel is blended once; blending it as both sides would scale its dry part twice.
    for (int k = 0; k < n; ++k)
        left[k] = dry * left[k] + tapLeft[k] * mix;
    if (right != nullptr)
        for (int k = 0; k < n; ++k)
            right[k] = dry * right[k] + tapRight[k] * mix;

    const auto first = std::min (n, length - writePosition);
    std::copy_n (fl, first, bufferLeft.data() + writePosition);
    std::copy_n (fr, first, bufferRight.data() + writePosition);
    std::copy_n (fl + first, n - first, bufferLeft.data());
    std::copy_n (fr + first, n - first, bufferRight.data());
    writePosition += n;
    if (writePosition >= length)
        writePosition -= length;
}
