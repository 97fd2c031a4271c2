#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Holds the editor's contents at their design size; the editor scales it with a transform, so everything on it,
// drawing and mouse alike, grows and shrinks as one picture. Painting, layout and a right-click on the bare
// background are handed back to the editor.
class DesignCanvas : public juce::Component,
                     public juce::SettableTooltipClient
{
public:
    std::function<void (juce::Graphics&)> onPaint;
    std::function<void()> onResized;
    std::function<void (const juce::MouseEvent&)> onBackgroundPopup;

    void paint (juce::Graphics& g) override
    {
        if (onPaint)
            onPaint (g);
    }

    void resized() override
    {
        if (onResized)
            onResized();
    }

    void mouseDown (const juce::MouseEvent& e) override
    {
        if (e.mods.isPopupMenu() && onBackgroundPopup)
            onBackgroundPopup (e);
    }
};
