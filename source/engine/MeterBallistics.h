#pragma once

#include "engine/LevelMeters.h"

// How one meter moves on screen, from the readings the window takes on its timer. The peak bar rises at once and
// falls 20 dB per second; a hold mark stays on the highest peak for 1.5 s and then falls at the same rate. The RMS
// bar averages the power over 300 ms, which reads like the loudness an ear follows. A gain-reduction meter rises at
// once and returns 20 dB per second, as a peak bar does. Everything is in dB and stops at the floor.
class MeterBallistics
{
public:
    static constexpr float floorDecibels = -60.0f;
    static constexpr float fallDecibelsPerSecond = 20.0f;
    static constexpr double holdSeconds = 1.5;
    static constexpr double rmsSeconds = 0.3;

    // A reading that covered `seconds` since the last one.
    void update (const LevelMeters::Reading& reading, double seconds) noexcept;

    // A gain reduction meter: the stage's lowest gain (linear) over `seconds`.
    void updateGain (float lowestGain, double seconds) noexcept;

    // Back to the floor at once (a window just opened).
    void reset() noexcept;

    float getPeak() const noexcept { return peak; }
    float getHold() const noexcept { return hold; }
    float getRms() const noexcept { return rms; }
    // Decibels of reduction, 0 or more.
    float getReduction() const noexcept { return reduction; }
    // The peak reached full scale since the last reset.
    bool hasClipped() const noexcept { return clipped; }
    void clearClip() noexcept { clipped = false; }

    static float toDecibels (float linear) noexcept;

private:
    float peak = floorDecibels;
    float hold = floorDecibels;
    double holdAge = 0.0;
    double meanSquare = 0.0;
    float rms = floorDecibels;
    float reduction = 0.0f;
    bool clipped = false;
};
