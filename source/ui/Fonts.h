#pragma once

#include <juce_graphics/juce_graphics.h>

// The smallest text the window draws, in design pixels: at 85 % (a 1366 x 768 screen) its letters stay about 7 pixels
// tall.
constexpr float smallestTextHeight = 11.0f;

// The default typeface at a given height; JUCE 8 wants FontOptions where JUCE 7 takes the height directly.
inline juce::Font makeFont (float height, bool bold = false)
{
    const int style = bold ? juce::Font::bold : juce::Font::plain;
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (height, style));
#else
    return juce::Font (height, style);
#endif
}
