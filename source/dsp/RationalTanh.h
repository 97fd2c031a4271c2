#pragma once

#include <algorithm>

// tanh by a rational function of x^2 (degree 4 over degree 4, fitted for the least relative error on [0, 9]).
// For every float it is within 3.5e-7 of the true value relatively (-129 dB, a few units in the last place), odd,
// and never beyond +-1; from |x| = 9 on it is +-1, as the float tanh is from about 9.01. It costs a division and
// nine multiply-adds instead of the maths library's exponential, which matters where it runs for every sample.
inline float rationalTanh (float x) noexcept
{
    const float c = std::clamp (x, -9.0f, 9.0f);
    const float s = c * c * (1.0f / 81.0f);
    const float p = (((0.574888677f * s + 10.9526360f) * s + 22.9346454f) * s + 10.8386402f) * s + 1.0f;
    const float q = (((33.4761125f * s + 174.613331f) * s + 169.779227f) * s + 37.8386258f) * s + 1.0f;
    return std::clamp (c * p / q, -1.0f, 1.0f);
}

// The same rational function with its coefficients scaled for x^2 instead of x^2 / 81 and both polynomials evaluated
// in pairs (Estrin's scheme) instead of one term after the other: the result is ready in about half the time, which
// counts where each sample waits for the last. Its error bound is the same (tested alike); it can differ from
// rationalTanh in the last bit or two.
inline float rationalTanhShallow (float x) noexcept
{
    const float c = std::clamp (x, -9.0f, 9.0f);
    const float s = c * c;
    const float s2 = s * s;
    const float p = ((10.8386402f / 81.0f) * s + 1.0f) + s2 * ((22.9346454f / 6561.0f) + (10.9526360f / 531441.0f) * s
                                                               + (0.574888677f / 43046721.0f) * s2);
    const float q = ((37.8386258f / 81.0f) * s + 1.0f) + s2 * ((169.779227f / 6561.0f) + (174.613331f / 531441.0f) * s
                                                               + (33.4761125f / 43046721.0f) * s2);
    return std::clamp (c * p / q, -1.0f, 1.0f);
}
