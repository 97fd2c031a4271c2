#pragma once

#include "dsp/BandPassResonator.h"

#include <algorithm>
#include <array>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Up to eight band-pass resonators run side by side over one stretch, four to an SSE register. Each one's
// sample-to-sample wait is the same as alone, so together they cost about what one costs; every lane does exactly
// the float operations of BandPassResonator::process, in the same order, so each output is the same to the bit.
class ResonatorLanes
{
public:
    static constexpr int lanes = 8;
    static constexpr int maxLength = 128;

    // One sample of every lane, side by side.
    using Frame = std::array<float, lanes>;

    // Runs resonator[lane] over input[k][lane] for k below count[lane] into output[k][lane]; a null resonator or a
    // count of 0 leaves its lane out. A lane's input past its count must be a finite number (its output there is
    // junk); each resonator keeps the state it reaches at its own count.
    static void run (const std::array<BandPassResonator*, lanes>& resonator, const std::array<int, lanes>& count,
                     const Frame* input, Frame* output) noexcept
    {
#if defined(__SSE2__)
        alignas (16) Frame g {}, dg {}, solve {}, gain {}, highGain {}, band {}, low {};
        bool secondHalf = false;
        int longest = 0;
        for (std::size_t i = 0; i < lanes; ++i)
            if (resonator[i] != nullptr && count[i] > 0)
            {
                const auto c = resonator[i]->coefficients();
                g[i] = c.g;
                dg[i] = c.dampingPlusG;
                solve[i] = c.solve;
                gain[i] = c.gain;
                highGain[i] = c.highGain;
                band[i] = resonator[i]->bandState();
                low[i] = resonator[i]->lowState();
                secondHalf |= i >= 4;
                longest = std::max (longest, count[i]);
            }

        // Every lane runs to the longest count; a lane that stops sooner takes its state from where it stopped.
        int done = 0;
        while (done < longest)
        {
            int until = longest;
            for (std::size_t i = 0; i < lanes; ++i)
                if (resonator[i] != nullptr && count[i] > done)
                    until = std::min (until, count[i]);

            if (secondHalf)
                runFrames<2> (g, dg, solve, gain, highGain, band, low, input, output, done, until);
            else
                runFrames<1> (g, dg, solve, gain, highGain, band, low, input, output, done, until);
            done = until;

            for (std::size_t i = 0; i < lanes; ++i)
                if (resonator[i] != nullptr && count[i] == done)
                    resonator[i]->setState (band[i], low[i]);
        }
#else
        for (std::size_t i = 0; i < lanes; ++i)
            if (resonator[i] != nullptr)
                for (int k = 0; k < count[i]; ++k)
                    output[k][i] = resonator[i]->process (input[k][i]);
#endif
    }

private:
#if defined(__SSE2__)
    template <std::size_t Quads>
    static void runFrames (const Frame& g, const Frame& dg, const Frame& solve, const Frame& gain, const Frame& highGain,
                           Frame& band, Frame& low, const Frame* input, Frame* output, int from, int to) noexcept
    {
        __m128 vg[Quads], vdg[Quads], vsolve[Quads], vgain[Quads], vhigh[Quads], vband[Quads], vlow[Quads];
        for (std::size_t q = 0; q < Quads; ++q)
        {
            vg[q] = _mm_load_ps (&g[4 * q]);
            vdg[q] = _mm_load_ps (&dg[4 * q]);
            vsolve[q] = _mm_load_ps (&solve[4 * q]);
            vgain[q] = _mm_load_ps (&gain[4 * q]);
            vhigh[q] = _mm_load_ps (&highGain[4 * q]);
            vband[q] = _mm_load_ps (&band[4 * q]);
            vlow[q] = _mm_load_ps (&low[4 * q]);
        }

        for (int k = from; k < to; ++k)
            for (std::size_t q = 0; q < Quads; ++q)
            {
                const auto x = _mm_loadu_ps (&input[k][4 * q]);
                const auto high = _mm_mul_ps (_mm_sub_ps (_mm_sub_ps (x, _mm_mul_ps (vdg[q], vband[q])), vlow[q]), vsolve[q]);
                const auto v = _mm_mul_ps (vg[q], high);
                const auto bandOut = _mm_add_ps (v, vband[q]);
                vband[q] = _mm_add_ps (bandOut, v);
                const auto w = _mm_mul_ps (vg[q], bandOut);
                vlow[q] = _mm_add_ps (_mm_add_ps (w, vlow[q]), w);
                _mm_storeu_ps (&output[k][4 * q], _mm_add_ps (_mm_mul_ps (bandOut, vgain[q]), _mm_mul_ps (high, vhigh[q])));
            }

        for (std::size_t q = 0; q < Quads; ++q)
        {
            _mm_store_ps (&band[4 * q], vband[q]);
            _mm_store_ps (&low[4 * q], vlow[q]);
        }
    }
#endif
};
