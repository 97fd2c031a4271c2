#include "engine/MeterBallistics.h"

#include <algorithm>
#include <cmath>

float MeterBallistics::toDecibels (float linear) noexcept
{
    if (! (linear > 0.0f))
        return floorDecibels;
    return std::max (floorDecibels, 20.0f * std::log10 (linear));
}

void MeterBallistics::update (const LevelMeters::Reading& reading, double seconds) noexcept
{
    seconds = std::clamp (seconds, 0.0, 1.0);
    const auto fall = (float) (fallDecibelsPerSecond * seconds);
    const auto level = toDecibels (reading.peak);

    peak = std::max (level, std::max (floorDecibels, peak - fall));

    if (level >= hold)
    {
        hold = level;
        holdAge = 0.0;
    }
    else
    {
        // The part of the interval past the hold time counts as falling.
        const auto before = holdAge;
        holdAge += seconds;
        const auto fallingFor = std::max (0.0, holdAge - std::max (before, holdSeconds));
        hold = std::max (peak, std::max (floorDecibels, hold - (float) (fallDecibelsPerSecond * fallingFor)));
    }

    // The limiter holds the master under full scale, so only a strip driven past it lights this.
    clipped = clipped || reading.peak >= 1.0f;

    // An exponential average of power, as a first-order RMS detector does; no samples counts as silence.
    const auto weight = 1.0 - std::exp (-seconds / rmsSeconds);
    meanSquare += ((double) reading.meanSquare - meanSquare) * weight;
    rms = toDecibels ((float) std::sqrt (std::max (0.0, meanSquare)));
}

void MeterBallistics::updateGain (float lowestGain, double seconds) noexcept
{
    seconds = std::clamp (seconds, 0.0, 1.0);
    const auto now = -toDecibels (std::clamp (lowestGain, 0.0f, 1.0f));
    reduction = std::max (now, std::max (0.0f, reduction - (float) (fallDecibelsPerSecond * seconds)));
}

void MeterBallistics::reset() noexcept
{
    *this = MeterBallistics();
}
