#pragma once

#include <algorithm>
#include <cmath>

// A one-pole low-pass y += (1 - p) (x - y) made at 44.1 kHz keeps its pole p at every rate in the tunings of this
// instrument's loops, and a pole at a fixed place damps less in hertz the higher the rate: a loop that runs many passes
// through it (the reverb's combs, the delay's repeats) came out dB brighter at 96 kHz from 6 kHz up. This moves the
// pole, above 44.1 kHz, so that a pass loses at 15 kHz exactly what it loses at 44.1 kHz; from 6.3 to 18 kHz a pass
// then stays within about a dB of it, and a tail, which sums the passes, closer still. At and below 44.1 kHz the pole
// is given back unchanged.
//
// |H|^2 = (1 - x)^2 / (1 - 2 x cos w + x^2) = T^2 is a quadratic in x; its root under 1 is the pole.
inline float onePolePoleAtRate (float poleAt44k, double sampleRate) noexcept
{
    if (! (poleAt44k > 0.0f && poleAt44k < 1.0f) || ! (sampleRate > 44100.0))
        return poleAt44k;

    constexpr double matchedAt = 15000.0;
    constexpr double twoPi = 6.283185307179586;
    const auto d = static_cast<double> (poleAt44k);
    const auto target = (1.0 - d) * (1.0 - d) / (1.0 - 2.0 * d * std::cos (twoPi * matchedAt / 44100.0) + d * d);
    const auto c = std::cos (twoPi * matchedAt / sampleRate);
    const auto a = 1.0 - target;
    const auto b = 1.0 - target * c;
    return static_cast<float> ((b - std::sqrt (std::max (0.0, b * b - a * a))) / a);
}
