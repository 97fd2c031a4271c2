#pragma once

#include "dsp/BandLimitedSteps.h"
#include "dsp/DrumSynthesis.h"

#include <array>
#include <bit>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The hats and the cymbal share these six.
inline constexpr std::array<float, 6> hatSquareFrequencies { 204.0f, 298.0f, 366.0f, 521.0f, 602.0f, 800.0f };

// Squares that keep their spacing when retuned, mixed to their mean. Each edge is band-limited at its exact place
// (see BandLimitedSteps, the open shape: the top octave as at any higher rate, nothing folded back under 20 kHz at
// 44.1 kHz); the mix lags the phases by
// BandLimitedSteps::latency samples, which only shifts a wave that runs on freely anyway.
template <std::size_t N>
class SquareBank
{
public:
    explicit SquareBank (const std::array<float, N>& nominalFrequencies)
        : nominal (nominalFrequencies), frequency (nominalFrequencies)
    {
        restart();
    }

    // Every square starts its cycle, high; before that the mix is taken to have rested there.
    void restart()
    {
        phase.fill (0.0);
        nextEdge.fill (0.5);
        high = static_cast<int> (N);
        mix = 1.0f;
        steps.reset (1.0f);
    }

    // The voice passes its rate at every trigger; the phase steps follow the rate and the tuning and are worked
    // out when either changes rather than every sample.
    void setRate (double newSampleRate)
    {
        if (newSampleRate == sampleRate && incrementsKnown)
            return;
        sampleRate = newSampleRate;
        updateIncrements();
    }

    void tune (float ratio)
    {
        if (ratio == tuning && incrementsKnown)
            return;
        tuning = ratio;
        for (std::size_t i = 0; i < N; ++i)
            frequency[i] = ratio * nominal[i];
        updateIncrements();
    }

    float next()
    {
        // Most samples have no edge in any square, and then the mix holds still: one add and one comparison per
        // square, two at a time, and only a sample with an edge looks at the squares one by one.
        std::array<double, N> after;
        unsigned edges = 0;
#if defined(__SSE2__)
        if constexpr (N % 2 == 0)
        {
            for (std::size_t i = 0; i < N; i += 2)
            {
                const auto a = _mm_add_pd (_mm_loadu_pd (&phase[i]), _mm_loadu_pd (&increment[i]));
                _mm_storeu_pd (&after[i], a);
                edges |= static_cast<unsigned> (_mm_movemask_pd (_mm_cmpge_pd (a, _mm_loadu_pd (&nextEdge[i])))) << i;
            }
        }
        else
#endif
        {
            for (std::size_t i = 0; i < N; ++i)
            {
                after[i] = phase[i] + increment[i];
                edges |= (after[i] >= nextEdge[i] ? 1u : 0u) << i;
            }
        }

        if (edges != 0)
            takeEdges (after, edges);
        else
            phase = after;

        return steps.next (mix);
    }

    // The next numSamples samples into out[0], out[stride], ..., the same as that many calls of next(). The phases
    // stay in registers from sample to sample; only a sample with an edge goes through memory.
    void render (float* out, std::ptrdiff_t stride, int numSamples)
    {
#if defined(__SSE2__)
        if constexpr (N % 2 == 0)
        {
            constexpr std::size_t pairs = N / 2;
            __m128d p[pairs], step[pairs], edgeAt[pairs];
            const auto load = [&]
            {
                for (std::size_t j = 0; j < pairs; ++j)
                {
                    p[j] = _mm_loadu_pd (&phase[2 * j]);
                    edgeAt[j] = _mm_loadu_pd (&nextEdge[2 * j]);
                }
            };
            for (std::size_t j = 0; j < pairs; ++j)
                step[j] = _mm_loadu_pd (&increment[2 * j]);
            load();

            for (int k = 0; k < numSamples; ++k)
            {
                __m128d a[pairs];
                auto edges = _mm_setzero_pd();
                for (std::size_t j = 0; j < pairs; ++j)
                {
                    a[j] = _mm_add_pd (p[j], step[j]);
                    edges = _mm_or_pd (edges, _mm_cmpge_pd (a[j], edgeAt[j]));
                }

                if (_mm_movemask_pd (edges) != 0)
                {
                    std::array<double, N> after;
                    unsigned which = 0;
                    for (std::size_t j = 0; j < pairs; ++j)
                    {
                        _mm_storeu_pd (&phase[2 * j], p[j]);
                        _mm_storeu_pd (&after[2 * j], a[j]);
                        which |= static_cast<unsigned> (_mm_movemask_pd (_mm_cmpge_pd (a[j], edgeAt[j]))) << (2 * j);
                    }
                    takeEdges (after, which);
                    load();
                }
                else
                {
                    for (std::size_t j = 0; j < pairs; ++j)
                        p[j] = a[j];
                }

                out[k * stride] = steps.next (mix);
            }

            for (std::size_t j = 0; j < pairs; ++j)
                _mm_storeu_pd (&phase[2 * j], p[j]);
            return;
        }
#endif
        for (int k = 0; k < numSamples; ++k)
            out[k * stride] = next();
    }

private:
    // Moves every square on to `after`; `edges` has bit i set where square i reaches its next edge. Only those
    // can jump: any other stays on the same side of its half cycle.
    void takeEdges (const std::array<double, N>& after, unsigned edges)
    {
        constexpr float edge = 2.0f / static_cast<float> (N);
        auto moved = after;

        for (; edges != 0; edges &= edges - 1)
        {
            const auto i = static_cast<std::size_t> (std::countr_zero (edges));
            const auto before = phase[i];
            const auto step = increment[i];

            // A square is high for the first half of its cycle; it falls at 0.5 and rises again at the wrap.
            if (before < 0.5 && after[i] >= 0.5)
                steps.addStep (static_cast<float> ((0.5 - before) / step), -edge);
            if (after[i] >= 1.0)
                steps.addStep (static_cast<float> ((1.0 - before) / step), edge);

            moved[i] = after[i] >= 1.0 ? after[i] - 1.0 : after[i];
            nextEdge[i] = moved[i] < 0.5 ? 0.5 : 1.0;
            high += (moved[i] < 0.5 ? 1 : 0) - (before < 0.5 ? 1 : 0);
        }
        phase = moved;
        mix = static_cast<float> (high + high - static_cast<int> (N)) / static_cast<float> (N);
    }

    void updateIncrements()
    {
        for (std::size_t i = 0; i < N; ++i)
            increment[i] = drumPhaseIncrement (frequency[i], sampleRate);
        incrementsKnown = true;
    }

    std::array<float, N> nominal; // fixed at construction; not const, so a voice can be copied back over itself
    std::array<float, N> frequency;
    std::array<double, N> phase {};
    double sampleRate = 44100.0;
    float tuning = 1.0f; // the ratio the frequencies were last tuned to
    bool incrementsKnown = false;
    std::array<double, N> increment {};
    std::array<double, N> nextEdge {}; // 0.5 while a square is high, 1 while it is low: where its next edge lies
    int high = 0;                      // how many squares are high; the mix changes only at an edge
    float mix = 1.0f;                  // the naive mix, (high - low) / N, worked out at an edge
    BandLimitedSteps steps { BandLimitedSteps::Shape::Open };
};
