#pragma once

#include <array>
#include <cstddef>

#if defined(__SSE2__)
    #include <emmintrin.h>
#endif

// Halves or doubles the sample rate of a signal: two chains of first-order all-pass sections whose sum is a
// half-band low-pass (elliptic, eight coefficients): flat up to 0.21 x the doubled rate, at least 99 dB down from
// 0.29 x it on. One instance works in one direction only, since each keeps the memories of its own signal.
// The two chains always run side by side, so they share vector registers where there are any: lane 0 is the
// even chain, lane 1 the odd one; every lane does exactly the arithmetic it would alone.
class HalfBandFilter
{
public:
    void reset() noexcept
    {
        for (auto& lanes : lastIn)
            lanes.fill (0.0f);
        for (auto& lanes : lastOut)
            lanes.fill (0.0f);
        heldOdd = 0.0f;
    }

    // One sample in, the two samples at the doubled rate out, the earlier first.
    void interpolate (float input, float& first, float& second) noexcept { run (input, input, first, second); }

    // Two samples at the doubled rate in, the earlier first; one sample out.
    float decimate (float first, float second) noexcept
    {
        float even, odd;
        run (first, heldOdd, even, odd);
        heldOdd = second;
        return 0.5f * (even + odd);
    }

private:
    static constexpr int perChain = 4;
    using Lanes = std::array<float, 4>; // even chain, odd chain, two unused

    // Designed for a transition band of 0.04 x the doubled rate on either side of a quarter of it.
    alignas (16) static constexpr std::array<Lanes, perChain> coefficients { {
        { 0.04063346092f, 0.15050512902f, 0.0f, 0.0f },
        { 0.30075705599f, 0.46077450496f, 0.0f, 0.0f },
        { 0.60952431490f, 0.73850384112f, 0.0f, 0.0f },
        { 0.84922381039f, 0.94974278371f, 0.0f, 0.0f },
    } };

    // Each section: y = c (x - its last output) + its last input.
    void run (float evenIn, float oddIn, float& evenOut, float& oddOut) noexcept
    {
#if defined(__SSE2__)
        auto x = _mm_unpacklo_ps (_mm_set_ss (evenIn), _mm_set_ss (oddIn));
        for (std::size_t i = 0; i < perChain; ++i)
        {
            const auto c = _mm_load_ps (coefficients[i].data());
            const auto y = _mm_add_ps (_mm_mul_ps (c, _mm_sub_ps (x, _mm_load_ps (lastOut[i].data()))),
                                       _mm_load_ps (lastIn[i].data()));
            _mm_store_ps (lastIn[i].data(), x);
            _mm_store_ps (lastOut[i].data(), y);
            x = y;
        }
        evenOut = _mm_cvtss_f32 (x);
        oddOut = _mm_cvtss_f32 (_mm_shuffle_ps (x, x, 1));
#else
        float x[2] { evenIn, oddIn };
        for (std::size_t i = 0; i < perChain; ++i)
            for (std::size_t lane = 0; lane < 2; ++lane)
            {
                const auto y = coefficients[i][lane] * (x[lane] - lastOut[i][lane]) + lastIn[i][lane];
                lastIn[i][lane] = x[lane];
                lastOut[i][lane] = y;
                x[lane] = y;
            }
        evenOut = x[0];
        oddOut = x[1];
#endif
    }

    alignas (16) std::array<Lanes, perChain> lastIn {}; // input and output of each section one sample ago
    alignas (16) std::array<Lanes, perChain> lastOut {};
    float heldOdd = 0.0f; // the odd sample of the last pair, which the odd chain takes one step late
};
