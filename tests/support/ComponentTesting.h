#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace juce
{
template <typename T>
void PrintTo (const Rectangle<T>& r, std::ostream* os)
{
    *os << "(" << r.getX() << ", " << r.getY() << ", " << r.getWidth() << ", " << r.getHeight() << ")";
}

inline void PrintTo (const Colour& c, std::ostream* os) { *os << "0x" << c.toDisplayString (true).toStdString(); }
} // namespace juce

// A press and release through the button's own mouse handlers, with the given buttons and keys held.
inline void clickWith (juce::Button& button, juce::ModifierKeys mods)
{
    const auto centre = button.getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), centre, mods,
                                  juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &button, &button,
                                  now, centre, now, 1, false);
    auto& component = static_cast<juce::Component&> (button); // the handlers are public on Component
    component.mouseDown (event);
    component.mouseUp (event);
}

inline void leftClick (juce::Button& button) { clickWith (button, juce::ModifierKeys::leftButtonModifier); }

// The direct children of a panel that are of type T, in the order they were added.
template <typename T>
std::vector<T*> childrenOfType (juce::Component& parent)
{
    std::vector<T*> found;
    for (auto* child : parent.getChildren())
        if (auto* typed = dynamic_cast<T*> (child))
            found.push_back (typed);
    return found;
}

// A pixel of the playhead frame's yellow outline, over any of the dark panel colours; orange, green and the text
// colour all fail it.
inline bool isPlayheadYellow (juce::Colour c)
{
    return c.getRed() > 150 && c.getGreen() > 150 && c.getBlue() < 100 && std::abs (c.getRed() - c.getGreen()) < 40;
}

// The panel drawn headless, children included, one pixel per unit.
inline juce::Image snapshot (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

inline std::string describe (juce::Colour c) { return "0x" + c.toDisplayString (true).toStdString(); }

// Anti-aliasing and alpha rounding move a channel by a few steps at most.
inline ::testing::AssertionResult coloursClose (juce::Colour expected, juce::Colour seen, int tolerance = 6)
{
    const auto near = [tolerance] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= tolerance; };
    if (near (expected.getRed(), seen.getRed()) && near (expected.getGreen(), seen.getGreen())
        && near (expected.getBlue(), seen.getBlue()) && near (expected.getAlpha(), seen.getAlpha()))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected " << describe (expected) << ", seen " << describe (seen);
}
