#pragma once

#include "engine/MeterBallistics.h"

#include <juce_gui_basics/juce_gui_basics.h>

// One level meter drawn from its ballistics: the RMS as a solid bar, the peak as a thinner, paler bar over it, the
// hold as a line, and a red cap once full scale was reached (a click clears it). Vertical when taller than wide. The
// scale runs from -60 dB at the bottom to 0 dB at the top, with -6 dB at two thirds of the height, so the part that
// matters for a mix has the room.
class LevelMeterBar : public juce::Component
{
public:
    LevelMeterBar();

    // Repaints only when what it shows moved by a pixel or more.
    void show (const MeterBallistics& ballistics);

    // 0 at -60 dB (and below), 1 at 0 dB.
    static float proportionOf (float decibels) noexcept;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent&) override;

    std::function<void()> onClearClip;

private:
    float peak = MeterBallistics::floorDecibels;
    float hold = MeterBallistics::floorDecibels;
    float rms = MeterBallistics::floorDecibels;
    bool clipped = false;
};
