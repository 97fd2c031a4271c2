#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A small captioned number with - and + for a caption row: the length or transpose of the shown pattern. The value
// can also be dragged, scrolled or typed.
class PatternValueBox : public juce::Component
{
public:
    PatternValueBox (const juce::String& caption, int minimum, int maximum, const juce::String& tooltip,
                     bool showSign = false);

    // Called with the new value after the user changed it.
    std::function<void (int)> onChange;

    // Shows a value without calling onChange.
    void setValue (int value);
    int getValue() const noexcept { return (int) slider.getValue(); }

    void resized() override;

    juce::Label label;
    juce::Slider slider;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatternValueBox)
};
