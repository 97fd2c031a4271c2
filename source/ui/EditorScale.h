#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The editor is one picture of a fixed design size, shown at a scale between 60 % and 200 %: never re-flowed, never
// cut. These are the sums behind it.
class EditorScale
{
public:
    static constexpr int designWidth = 1400;
    static constexpr int designHeight = 853;
    static constexpr double minimum = 0.6;
    static constexpr double maximum = 2.0;

    // The scales the window's size menu offers.
    static constexpr double menuScales[] { 0.6, 0.75, 0.85, 1.0, 1.25, 1.5, 1.75, 2.0 };

    // Into the allowed range; a value that is no scale (zero, negative, not a number) gives 100 %.
    static double clamp (double scale) noexcept;

    // The editor's size at a scale.
    static juce::Rectangle<int> sizeAt (double scale) noexcept;

    // The scale an editor of this size shows: the largest at which the picture fits in it (give or take the half
    // pixel that rounding the height may cost).
    static double ofSize (int width, int height) noexcept;

    // The largest scale, in whole percent and at most `preferred`, at which the editor and the window's frame around
    // it fit into the screen's usable area; never below the minimum, even on a screen too small for it.
    static double fitting (juce::Rectangle<int> usableArea, juce::BorderSize<int> frame, double preferred) noexcept;
};
