#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A cell of a step grid. It never toggles itself: its grid sets the look from the pattern after each edit. A press
// reports whether it was the accent gesture (right button, or Shift held; Ctrl and Alt leave a plain press);
// dragging on reports each move, so the grid can paint every cell the mouse crosses, and the release ends the stroke.
// A click from the keyboard or a screen reader is a press and a release at once.
class StepButton : public juce::TextButton
{
public:
    std::function<void (bool accentGesture)> onStep;
    std::function<void (const juce::MouseEvent&)> onStrokeMove;
    std::function<void()> onStrokeEnd;
    // When set, the mouse wheel over the cell goes here instead of to the grid around it.
    std::function<void (const juce::MouseEvent&, const juce::MouseWheelDetails&)> onWheel;

    // Which cell this is, for the grid that owns it: x is the step, y the row.
    juce::Point<int> cell;

    static bool isAccentGesture (const juce::ModifierKeys& modifiers) noexcept
    {
        return modifiers.isRightButtonDown() || modifiers.isShiftDown();
    }

    void mouseDown (const juce::MouseEvent& e) override
    {
        if (onStep)
            onStep (isAccentGesture (e.mods));
    }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        if (onStrokeMove)
            onStrokeMove (e);
    }

    void mouseUp (const juce::MouseEvent&) override
    {
        if (onStrokeEnd)
            onStrokeEnd();
    }

    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override
    {
        if (onWheel)
            onWheel (e, wheel);
        else
            juce::TextButton::mouseWheelMove (e, wheel);
    }

    void clicked (const juce::ModifierKeys& modifiers) override
    {
        if (onStep)
            onStep (isAccentGesture (modifiers));
        if (onStrokeEnd)
            onStrokeEnd();
    }
};
