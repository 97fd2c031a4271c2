#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A slider with a fine mode: with Shift held a drag moves it ten times more slowly, from wherever it is (a linear
// slider does not jump to the mouse). Shift can be pressed and let go during a drag without the value jumping.
// Optionally the mouse wheel moves it by a fixed step per notch, and by a finer one with Shift or Ctrl.
class FineSlider : public juce::Slider
{
public:
    static constexpr double fineFactor = 10.0;

    // The words the tooltips use for the fine mode.
    static constexpr const char* fineDragHint = "Shift+drag: fine";

    FineSlider() = default;

    // Each wheel notch moves the value by `step`, or by `fineStep` with Shift or Ctrl; a step of 0 (the default)
    // leaves the wheel as the framework has it.
    void setWheelSteps (double step, double fineStep) noexcept;

    // When set, whole wheel notches go here instead of to the value (up is positive).
    std::function<void (int notches, bool fine)> onWheelNotches;

    // "CUTOFF: drag to change, Shift+drag: fine, double-click: default", and how to type a value when there is an
    // example of one.
    static juce::String tooltipFor (const juce::String& name, const juce::String& typedExample = {});

    // A right-click on a slider tied to a parameter belongs to the parameter's menu (see ParameterControl), not
    // to a drag.
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

private:
    // Mouse travel along the slider's own direction, in pixels; up and right count positive.
    double travelAlongSlider (juce::Point<float> offset) const noexcept;
    // Pixels of travel that sweep the whole range at normal speed.
    double pixelsForFullRange() const;

    // Once a drag has gone fine it stays relative to where the last change of mode happened.
    bool relativeDrag = false;
    bool fine = false;
    juce::Point<float> anchor;
    double anchorProportion = 0.0;

    double wheelStep = 0.0;
    double fineWheelStep = 0.0;
    float smoothTravel = 0.0f; // trackpad travel not yet worth a notch
    juce::Time lastWheelTime;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FineSlider)
};
