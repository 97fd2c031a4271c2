#pragma once

#include <array>
#include <cstddef>

// Halves or doubles the sample rate of a signal: two chains of first-order all-pass sections whose sum is a
// half-band low-pass (elliptic, eight coefficients): flat up to 0.21 x the doubled rate, at least 99 dB down from
// 0.29 x it on. One instance works in one direction only, since each keeps the memories of its own signal.
class HalfBandFilter
{
public:
    void reset() noexcept
    {
        evenState.fill (0.0f);
        oddState.fill (0.0f);
        heldOdd = 0.0f;
    }

    // One sample in, the two samples at the doubled rate out, the earlier first.
    void interpolate (float input, float& first, float& second) noexcept
    {
        first = run (evenCoefficients, evenState, input);
        second = run (oddCoefficients, oddState, input);
    }

    // Two samples at the doubled rate in, the earlier first; one sample out.
    float decimate (float first, float second) noexcept
    {
        const auto out = 0.5f * (run (evenCoefficients, evenState, first) + run (oddCoefficients, oddState, heldOdd));
        heldOdd = second;
        return out;
    }

private:
    static constexpr int perChain = 4;
    using Chain = std::array<float, perChain>;
    using Memory = std::array<float, 2 * perChain>; // input and output of each section one sample ago

    // Designed for a transition band of 0.04 x the doubled rate on either side of a quarter of it.
    static constexpr Chain evenCoefficients { 0.04063346092f, 0.30075705599f, 0.60952431490f, 0.84922381039f };
    static constexpr Chain oddCoefficients { 0.15050512902f, 0.46077450496f, 0.73850384112f, 0.94974278371f };

    static float run (const Chain& coefficients, Memory& memory, float x) noexcept
    {
        for (int i = 0; i < perChain; ++i)
        {
            auto& lastIn = memory[(std::size_t) (2 * i)];
            auto& lastOut = memory[(std::size_t) (2 * i + 1)];
            const auto y = coefficients[(std::size_t) i] * (x - lastOut) + lastIn;
            lastIn = x;
            lastOut = y;
            x = y;
        }
        return x;
    }

    Memory evenState {};
    Memory oddState {};
    float heldOdd = 0.0f; // the odd sample of the last pair, which the odd chain takes one step late
};
