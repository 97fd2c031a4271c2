#include "dsp/ReverbTank.h"

#include "dsp/OnePoleAtRate.h"

#include <algorithm>
#include <limits>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif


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
    std::fill (buffer.begin(), buffer.end(), 0.0f);
}

float ReverbTank::dampingAtRate (float damp, double sampleRate) noexcept
{
    return onePolePoleAtRate (damp, sampleRate);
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
    combLast.fill (0.0f);

    rate = sampleRate;
    damping.setTargetValue (dampingAtRate (dampingWanted, rate));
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
    dampingWanted = frozen ? 0.0f : parameters.damping * dampScaleFactor;
    damping.setTargetValue (dampingAtRate (dampingWanted, rate));
    feedback.setTargetValue (frozen ? 1.0f : parameters.roomSize * roomScaleFactor + roomOffset);
}

void ReverbTank::reset() noexcept
{
    for (auto& channel : channels)
        for (auto& loop : channel)
            loop.clear();
    combLast.fill (0.0f);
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

namespace
{
// Whether the framework's JUCE_UNDENORMALISE does anything here; it is empty on some processors.
constexpr bool undenormalises = []
{
    float x = 1.0e-30f;
    JUCE_UNDENORMALISE (x);
    return x == 0.0f;
}();

// The next n values of a gain; one that has stopped gliding gives its target every time.
void nextValues (juce::SmoothedValue<float>& smoother, float* values, int n) noexcept
{
    if (smoother.isSmoothing())
        for (int i = 0; i < n; ++i)
            values[i] = smoother.getNextValue();
    else
        std::fill_n (values, n, smoother.getTargetValue());
}
} // namespace

template <size_t numLanes>
void ReverbTank::runCombs (int n, float* const* lanes, const float* input, const float* damp,
                           const float* feedbackLevel) noexcept
{
    // Lane k is comb k % 8 of channel k / 8. Each lane does the framework's comb arithmetic in its order: the damping
    // memory and the value written back for every sample of the chunk, read from and written to its lane.
#if defined(__SSE2__)
    constexpr size_t groups = numLanes / 4;
    const int rounded = (n + 3) & ~3; // the rows read past n are transposed to no effect and never written back

    // Sample by sample, all lanes side by side: the chunk turned from lane-major to sample-major, 4 x 4 at a time.
    for (size_t g = 0; g < groups; ++g)
        for (int i = 0; i < rounded; i += 4)
        {
            auto r0 = _mm_loadu_ps (lanes[4 * g] + i);
            auto r1 = _mm_loadu_ps (lanes[4 * g + 1] + i);
            auto r2 = _mm_loadu_ps (lanes[4 * g + 2] + i);
            auto r3 = _mm_loadu_ps (lanes[4 * g + 3] + i);
            _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
            _mm_store_ps (&bySample[(size_t) i][4 * g], r0);
            _mm_store_ps (&bySample[(size_t) i + 1][4 * g], r1);
            _mm_store_ps (&bySample[(size_t) i + 2][4 * g], r2);
            _mm_store_ps (&bySample[(size_t) i + 3][4 * g], r3);
        }

    __m128 last[groups];
    for (size_t g = 0; g < groups; ++g)
        last[g] = _mm_load_ps (&combLast[4 * g]);

    const auto one = _mm_set1_ps (1.0f);
    const auto tenth = _mm_set1_ps (0.1f);
    for (int i = 0; i < n; ++i)
    {
        const auto d = _mm_set1_ps (damp[i]);
        const auto oneMinusD = _mm_sub_ps (one, d);
        const auto f = _mm_set1_ps (feedbackLevel[i]);
        const auto in = _mm_set1_ps (input[i]);
        auto* row = bySample[(size_t) i].data();

        for (size_t g = 0; g < groups; ++g)
        {
            const auto output = _mm_load_ps (row + 4 * g);
            auto l = _mm_add_ps (_mm_mul_ps (output, oneMinusD), _mm_mul_ps (last[g], d));
            if constexpr (undenormalises)
                l = _mm_sub_ps (_mm_add_ps (l, tenth), tenth);
            last[g] = l;

            auto temp = _mm_add_ps (in, _mm_mul_ps (l, f));
            if constexpr (undenormalises)
                temp = _mm_sub_ps (_mm_add_ps (temp, tenth), tenth);
            _mm_store_ps (row + 4 * g, temp);
        }
    }

    for (size_t g = 0; g < groups; ++g)
        _mm_store_ps (&combLast[4 * g], last[g]);

    const int whole = n & ~3;
    for (size_t g = 0; g < groups; ++g)
    {
        for (int i = 0; i < whole; i += 4)
        {
            auto r0 = _mm_load_ps (&bySample[(size_t) i][4 * g]);
            auto r1 = _mm_load_ps (&bySample[(size_t) i + 1][4 * g]);
            auto r2 = _mm_load_ps (&bySample[(size_t) i + 2][4 * g]);
            auto r3 = _mm_load_ps (&bySample[(size_t) i + 3][4 * g]);
            _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
            _mm_storeu_ps (lanes[4 * g] + i, r0);
            _mm_storeu_ps (lanes[4 * g + 1] + i, r1);
            _mm_storeu_ps (lanes[4 * g + 2] + i, r2);
            _mm_storeu_ps (lanes[4 * g + 3] + i, r3);
        }

        // A lane may be a loop's own buffer, whose samples past n are still to be read: the last rows one by one.
        for (int i = whole; i < n; ++i)
            for (size_t k = 4 * g; k < 4 * g + 4; ++k)
                lanes[k][i] = bySample[(size_t) i][k];
    }
#else
    for (int i = 0; i < n; ++i)
        for (size_t k = 0; k < numLanes; ++k)
        {
            auto* line = lanes[k];
            const float output = line[(size_t) i];
            combLast[k] = (output * (1.0f - damp[i])) + (combLast[k] * damp[i]);
            JUCE_UNDENORMALISE (combLast[k]);
            float temp = input[i] + (combLast[k] * feedbackLevel[i]);
            JUCE_UNDENORMALISE (temp);
            line[(size_t) i] = temp;
        }
#endif
}

// A chunk is never longer than the shortest loop, so nothing a loop writes in a chunk is read back in the same chunk:
// every loop's outputs for the whole chunk are in its buffer before the chunk starts. That lets the comb outputs be
// gathered, summed and run through the combs' damping memories a whole chunk at a time, all sixteen combs side by
// side in vector registers, and the all-passes run a chunk at a time too. Per sample every operation is the
// framework's, in its order.
template <size_t numChannels>
void ReverbTank::process (float* left, float* right, int numSamples) noexcept
{
    alignas (16) float input[maxChunk], damp[maxChunk], feedbackLevel[maxChunk], dry[maxChunk], wet1[maxChunk],
        wet2[maxChunk];
    alignas (16) float out[numChannels][maxChunk];
    float* const io[2] = { left, right };
    std::array<float*, numChannels * numCombs> lanes; // every one set before it is read; clearing them costs

    const auto chunkLimit = std::min (maxChunk, shortestLoop);

    for (int offset = 0; offset < numSamples; offset += chunkLimit)
    {
        const auto n = std::min (chunkLimit, numSamples - offset);

        for (int i = 0; i < n; ++i)
            input[i] = (numChannels == 2 ? left[offset + i] + right[offset + i] : left[offset + i]) * gain;
        nextValues (damping, damp, n);
        nextValues (feedback, feedbackLevel, n);

        // Every comb's outputs for the chunk, and their sum in the framework's order: 0 + comb 1 + comb 2 ... A comb
        // is worked on in its own buffer, unless its loop wraps within the chunk (or the rows read past it): then in
        // a line of its own, copied in here and back below.
        const int rounded = (n + 3) & ~3;
        for (size_t c = 0; c < numChannels; ++c)
        {
            for (size_t j = 0; j < numCombs; ++j)
            {
                auto& loop = channels[c][j];
                const auto k = c * numCombs + j;
                if (loop.index + rounded <= loop.size)
                {
                    lanes[k] = loop.buffer.data() + loop.index;
                    continue;
                }

                auto* line = combLines[k].data();
                lanes[k] = line;
                forEachRun (loop.buffer.data(), loop.size, loop.index, n,
                            [line] (const float* data, int from, int count) { std::copy_n (data, count, line + from); });
            }

            const auto* const* lines = lanes.data() + c * numCombs;
            for (int i = 0; i < n; ++i)
            {
                auto sum = 0.0f;
                for (size_t j = 0; j < numCombs; ++j)
                    sum += lines[j][i];
                out[c][i] = sum;
            }
        }

        runCombs<numChannels * numCombs> (n, lanes.data(), input, damp, feedbackLevel);

        for (size_t c = 0; c < numChannels; ++c)
        {
            auto& loops = channels[c];
            auto* sum = out[c];

            // What the combs worked on in lines of their own write back.
            for (size_t j = 0; j < numCombs; ++j)
            {
                auto& loop = loops[j];
                const auto* line = combLines[c * numCombs + j].data();
                if (lanes[c * numCombs + j] == line)
                    forEachRun (loop.buffer.data(), loop.size, loop.index, n,
                                [line] (float* data, int from, int count) { std::copy_n (line + from, count, data); });
                loop.index += n;
                if (loop.index >= loop.size)
                    loop.index -= loop.size;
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
                loop.index += n;
                if (loop.index >= loop.size)
                    loop.index -= loop.size;
            }
        }

        nextValues (dryGain, dry, n);
        nextValues (wetGain1, wet1, n);
        if constexpr (numChannels == 2)
            nextValues (wetGain2, wet2, n);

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
