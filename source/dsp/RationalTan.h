#pragma once

// tan x for the ladder's prewarping, whose angle stays in [0, 0.45 pi / 2]: the [7/6] Pade approximant
// x (135135 - 17325 x^2 + 378 x^4 - x^6) / (135135 - 62370 x^2 + 3150 x^4 - 28 x^6), exact to 4e-14 relatively over
// that range and worked out in double precision, so that it rounds to the same float as the true tangent for every
// float of the range from 2^-13 up (tested); below that it is x to within an ulp. Where the maths library's tanf is a
// call, this is a handful of multiply-adds and one division.
inline float rationalTan (float angle) noexcept
{
    const double x = angle;
    const double z = x * x;
    const double numerator = x * (((378.0 - z) * z - 17325.0) * z + 135135.0);
    const double denominator = ((3150.0 - 28.0 * z) * z - 62370.0) * z + 135135.0;
    return static_cast<float> (numerator / denominator);
}
