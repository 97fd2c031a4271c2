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
        // Once a step no longer moves the value (the remaining distance is below one float step, or flushed to
        // zero on the audio thread), land on the target: a fade to 0 must end at exactly 0.
        const auto next = current + (target - current) * coefficient;
        current = next == current ? target : next;
        return current;
    }

    void snapToTarget() noexcept { current = target; }

    // Coefficient whose steps cover all but e^-1 of a jump in the given time.
    static float coefficientFor (double sampleRate, float milliseconds) noexcept
    {
        return 1.0f - std::exp (-1.0f / (static_cast<float> (sampleRate) * milliseconds * 0.001f));
    }
};
