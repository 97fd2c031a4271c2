/*
 * Holds the editor's colours as shared constants; each is an inline static member, so every file
 * that includes this header uses the same object without a separate definition.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

// The editor's fixed colours.
struct Palette
{
    static inline const juce::Colour background { 0xff1a1a2e };
    static inline const juce::Colour panel { 0xff16213e };
    static inline const juce::Colour highlight { 0xff0f3460 };
    static inline const juce::Colour synthAccent { 0xff00ff88 };
    static inline const juce::Colour drumAccent { 0xffff6600 };
    static inline const juce::Colour mute { 0xffff3333 };
    static inline const juce::Colour text { 0xffe0e0e0 };
    static inline const juce::Colour stepOn { 0xff00cc66 };
    static inline const juce::Colour stepOff { 0xff333344 };
    static inline const juce::Colour playhead { 0xffffff00 };
};
