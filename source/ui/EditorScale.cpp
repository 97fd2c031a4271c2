#include "ui/EditorScale.h"

#include <cmath>

double EditorScale::clamp (double scale) noexcept
{
    if (! std::isfinite (scale) || scale <= 0.0)
        return 1.0;
    return juce::jlimit (minimum, maximum, scale);
}

juce::Rectangle<int> EditorScale::sizeAt (double scale) noexcept
{
    scale = clamp (scale);
    return { juce::roundToInt (designWidth * scale), juce::roundToInt (designHeight * scale) };
}

double EditorScale::ofSize (int width, int height) noexcept
{
    // Heights are rounded to whole pixels, so half a pixel of slack keeps sizeAt's own sizes at their exact scale.
    return clamp (juce::jmin ((double) width / designWidth, (height + 0.5) / designHeight));
}

double EditorScale::fitting (juce::Rectangle<int> usableArea, juce::BorderSize<int> frame, double preferred) noexcept
{
    const auto room = frame.subtractedFrom (usableArea);
    const auto fit = juce::jmin ((double) room.getWidth() / designWidth, (double) room.getHeight() / designHeight);

    // Whole percent, rounded down, so the sizes stay tidy and never overshoot the screen by a rounding pixel.
    const auto percent = std::floor (fit * 100.0 + 1.0e-9) / 100.0;
    return juce::jlimit (minimum, clamp (preferred), percent);
}
