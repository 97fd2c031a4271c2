#pragma once

#include <cmath>

// Glides a control towards its target so block-wise parameter steps are not heard as clicks.
struct OnePoleSmoother
{
    float target = 0.0f;
    float current = 0.0f;
    float coefficient = 1.0f; // share of the remaining distance covered per step; 1 jumps at once

    float step() noexcept
    {
        current = current + (target - current) * coefficient;
        return current;
    }

    void snapToTarget() noexcept { current = target; }

    // Coefficient whose steps cover all but e^-1 of a jump in the given time.
    static float coefficientFor (double sampleRate, float milliseconds) noexcept
    {
        return 1.0f - std::exp (-1.0f / (static_cast<float> (sampleRate) * milliseconds * 0.001f));
    }
};
