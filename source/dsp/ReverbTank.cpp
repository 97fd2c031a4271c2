#include "dsp/ReverbTank.h"

#include <algorithm>
#include <limits>


void ReverbTank::Loop::setSize (int newSize)
{
    if (newSize != size)
    {
        index = 0;
        buffer.assign ((size_t) newSize, 0.0f);
        size = newSize;
    }

    clear();
}

void ReverbTank::Loop::clear() noexcept
{
    last = 0.0f;
    std::fill (buffer.begin(), buffer.end(), 0.0f);
}

ReverbTank::ReverbTank()
{
    setParameters (Parameters());
    setSampleRate (44100.0);
}

void ReverbTank::setSampleRate (double sampleRate)
{
    // Loop lengths in samples at 44.1 kHz; the right channel's are a little longer, which spreads the image.
    static constexpr int combTunings[] = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 };
    static constexpr int allPassTunings[] = { 556, 441, 341, 225 };
    constexpr int stereoSpread = 23;
    const int intSampleRate = (int) sampleRate;

    for (size_t i = 0; i < numCombs; ++i)
    {
        channels[0][i].setSize ((intSampleRate * combTunings[i]) / 44100);
        channels[1][i].setSize ((intSampleRate * (combTunings[i] + stereoSpread)) / 44100);
    }

    for (size_t i = 0; i < numAllPasses; ++i)
    {
        channels[0][numCombs + i].setSize ((intSampleRate * allPassTunings[i]) / 44100);
        channels[1][numCombs + i].setSize ((intSampleRate * (allPassTunings[i] + stereoSpread)) / 44100);
    }

    shortestLoop = std::numeric_limits<int>::max();
    for (const auto& channel : channels)
        for (const auto& loop : channel)
            shortestLoop = std::min (shortestLoop, loop.size);
    shortestLoop = std::max (1, shortestLoop);

    snapGains (sampleRate);
}

void ReverbTank::snapGains (double sampleRate) noexcept
{
    constexpr double smoothTime = 0.01;
    for (auto* smoother : { &damping, &feedback, &dryGain, &wetGain1, &wetGain2 })
        smoother->reset (sampleRate, smoothTime);
}

void ReverbTank::setParameters (const Parameters& newParameters)
{
    constexpr float wetScaleFactor = 3.0f;
    constexpr float dryScaleFactor = 2.0f;

    const float wet = newParameters.wetLevel * wetScaleFactor;
    dryGain.setTargetValue (newParameters.dryLevel * dryScaleFactor);
    wetGain1.setTargetValue (0.5f * wet * (1.0f + newParameters.width));
    wetGain2.setTargetValue (0.5f * wet * (1.0f - newParameters.width));

    const bool frozen = newParameters.freezeMode >= 0.5f;
    gain = frozen ? 0.0f : 0.015f;
    parameters = newParameters;

    constexpr float roomScaleFactor = 0.28f;
    constexpr float roomOffset = 0.7f;
    constexpr float dampScaleFactor = 0.4f;
    damping.setTargetValue (frozen ? 0.0f : parameters.damping * dampScaleFactor);
    feedback.setTargetValue (frozen ? 1.0f : parameters.roomSize * roomScaleFactor + roomOffset);
}

void ReverbTank::reset() noexcept
{
    for (auto& channel : channels)
        for (auto& loop : channel)
            loop.clear();
}

void ReverbTank::processStereo (float* left, float* right, int numSamples) noexcept
{
    process<2> (left, right, numSamples);
}

void ReverbTank::processMono (float* samples, int numSamples) noexcept
{
    process<1> (samples, nullptr, numSamples);
}

namespace
{
// Calls body (pointer, first, count) for the one or two runs of a loop's buffer that the next count samples from
// index cover: [index, size) and then from 0.
template <typename Body>
void forEachRun (float* data, int size, int index, int count, Body&& body) noexcept
{
    const auto first = std::min (count, size - index);
    body (data + index, 0, first);
    if (first < count)
        body (data, first, count - first);
}
} // namespace

// A chunk is never longer than the shortest loop, so nothing a loop writes in a chunk is read back in the same chunk:
// every loop's outputs for the whole chunk are in its buffer before the chunk starts. That lets the comb outputs be
// summed and the all-passes run a whole chunk at a time, in vector registers, while only the combs' damping memories
// go sample by sample (eight of them side by side). Per sample every operation is the framework's, in its order.
template <size_t numChannels>
void ReverbTank::process (float* left, float* right, int numSamples) noexcept
{
    constexpr int maxChunk = 64;
    alignas (16) float input[maxChunk], damp[maxChunk], feedbackLevel[maxChunk], dry[maxChunk], wet1[maxChunk],
        wet2[maxChunk];
    alignas (16) float out[numChannels][maxChunk];
    float* const io[2] = { left, right };

    const auto chunkLimit = std::min (maxChunk, shortestLoop);

    for (int offset = 0; offset < numSamples; offset += chunkLimit)
    {
        const auto n = std::min (chunkLimit, numSamples - offset);

        for (int i = 0; i < n; ++i)
        {
            input[i] = (numChannels == 2 ? left[offset + i] + right[offset + i] : left[offset + i]) * gain;
            damp[i] = damping.getNextValue();
            feedbackLevel[i] = feedback.getNextValue();
        }

        for (size_t c = 0; c < numChannels; ++c)
        {
            auto& loops = channels[c];
            auto* sum = out[c];

            // The combs' outputs, summed in the framework's order: 0 + comb 1 + comb 2 ...
            std::fill (sum, sum + n, 0.0f);
            for (size_t j = 0; j < numCombs; ++j)
                forEachRun (loops[j].buffer.data(), loops[j].size, loops[j].index, n,
                            [sum] (const float* data, int from, int count)
                            {
                                for (int i = 0; i < count; ++i)
                                    sum[from + i] += data[i];
                            });

            // The combs' damping memories and the values they write back, eight loops side by side.
            float* data[numCombs];
            int index[numCombs], size[numCombs];
            float last[numCombs];
            for (size_t j = 0; j < numCombs; ++j)
            {
                data[j] = loops[j].buffer.data();
                index[j] = loops[j].index;
                size[j] = loops[j].size;
                last[j] = loops[j].last;
            }

            for (int i = 0; i < n; ++i)
            {
                const auto d = damp[i];
                const auto f = feedbackLevel[i];
                const auto in = input[i];
                for (size_t j = 0; j < numCombs; ++j)
                {
                    const float output = data[j][index[j]];
                    last[j] = (output * (1.0f - d)) + (last[j] * d);
                    JUCE_UNDENORMALISE (last[j]);

                    float temp = in + (last[j] * f);
                    JUCE_UNDENORMALISE (temp);
                    data[j][index[j]] = temp;
                    if (++index[j] == size[j])
                        index[j] = 0;
                }
            }

            for (size_t j = 0; j < numCombs; ++j)
            {
                loops[j].index = index[j];
                loops[j].last = last[j];
            }

            // The all-passes in series, each over the whole chunk.
            for (size_t j = numCombs; j < numCombs + numAllPasses; ++j)
            {
                auto& loop = loops[j];
                forEachRun (loop.buffer.data(), loop.size, loop.index, n,
                            [sum] (float* buffered, int from, int count)
                            {
                                for (int i = 0; i < count; ++i)
                                {
                                    const float bufferedValue = buffered[i];
                                    const float x = sum[from + i];
                                    float temp = x + (bufferedValue * 0.5f);
                                    JUCE_UNDENORMALISE (temp);
                                    buffered[i] = temp;
                                    sum[from + i] = bufferedValue - x;
                                }
                            });
                loop.index = (loop.index + n) % loop.size;
            }
        }

        for (int i = 0; i < n; ++i)
        {
            dry[i] = dryGain.getNextValue();
            wet1[i] = wetGain1.getNextValue();
            if constexpr (numChannels == 2)
                wet2[i] = wetGain2.getNextValue();
        }

        if constexpr (numChannels == 2)
        {
            for (int i = 0; i < n; ++i)
            {
                const auto outL = out[0][i];
                const auto outR = out[1][i];
                io[0][offset + i] = outL * wet1[i] + outR * wet2[i] + io[0][offset + i] * dry[i];
                io[1][offset + i] = outR * wet1[i] + outL * wet2[i] + io[1][offset + i] * dry[i];
            }
        }
        else
        {
            for (int i = 0; i < n; ++i)
                io[0][offset + i] = out[0][i] * wet1[i] + io[0][offset + i] * dry[i];
        }
    }
}
