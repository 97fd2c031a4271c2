#pragma once

#include <array>

// k hits spread as evenly as they go over n steps, as the even-spacing grouping of remainders arranges them:
// 3 of 8 is x..x..x., 5 of 8 is x.xx.xx., and the first step always has a hit. A rotation moves every hit that
// many steps later, round the end. n is kept to 1 .. 16, k to 0 .. n; steps at n and beyond are never hits.
class EuclideanRhythm
{
public:
    static constexpr int maxSteps = 16;

    static std::array<bool, maxSteps> make (int hits, int steps, int rotation = 0) noexcept;
};
