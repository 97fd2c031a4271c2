#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

// Glides a control towards its target so block-wise parameter steps are not heard as clicks.
struct OnePoleSmoother
{
    float target = 0.0f;
    float current = 0.0f;
    float coefficient = 1.0f; // share of the remaining distance covered per step; 1 jumps at once

    float step() noexcept
    {
        current = next();
        return current;
    }

    void snapToTarget() noexcept { current = target; }

    // The value the next step gives. Once a step no longer moves the value (the remaining distance is below one
    // float step, or flushed to zero on the audio thread), it lands on the target: a fade to 0 must end at exactly 0.
    float next() const noexcept
    {
        const auto moved = current + (target - current) * coefficient;
        return moved == current ? target : moved;
    }

    // True when a step would leave current exactly as it is; from there every further step is the same.
    bool isSettled() const noexcept { return std::bit_cast<uint32_t> (next()) == std::bit_cast<uint32_t> (current); }

    // The same as numSteps calls of step(), without the steps that would change nothing.
    void skip (int numSteps) noexcept
    {
        for (int i = 0; i < numSteps && ! isSettled(); ++i)
            step();
    }

    // Coefficient whose steps cover all but e^-1 of a jump in the given time.
    static float coefficientFor (double sampleRate, float milliseconds) noexcept
    {
        return 1.0f - std::exp (-1.0f / (static_cast<float> (sampleRate) * milliseconds * 0.001f));
    }
};
