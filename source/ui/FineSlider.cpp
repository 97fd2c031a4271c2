/*
 * Extends juce::Slider so Shift-drags move relative to an anchor at a tenth of the speed, and
 * wheel notches step the value by fixed amounts. mouseDown and mouseDrag share the anchor point,
 * its value as a proportion and the fine flag, and re-anchor whenever the mode changes mid-drag.
 * mouseWheelMove turns wheel or trackpad travel into whole notches, which go to onWheelNotches or
 * are applied as steps. Right-clicks that belong to a parameter menu are kept from the slider.
 */
#include "ui/FineSlider.h"

#include "ui/ParameterControl.h"

#include <cmath>

namespace
{
// What one notch of a mouse wheel reports on Linux (50/256); smooth scrolling arrives in smaller pieces.
constexpr float wheelNotch = 50.0f / 256.0f;
} // namespace

void FineSlider::setWheelSteps (double step, double fineStep) noexcept
{
    wheelStep = step;
    fineWheelStep = fineStep;
}

void FineSlider::mouseDown (const juce::MouseEvent& e)
{
    if (ParameterControl::isMenuClick (*this, e))
        return;

    relativeDrag = false;
    fine = false;

    // A plain click or a popup click is left to the slider unchanged.
    if (! e.mods.isShiftDown() || e.mods.isPopupMenu())
    {
        juce::Slider::mouseDown (e);
        return;
    }

    // A fine drag starts from the value as it is, also on a slider that otherwise jumps to the mouse.
    const bool snaps = getSliderSnapsToMousePosition();
    // Snapping is switched off only for the base call, then restored for later clicks.
    setSliderSnapsToMousePosition (false);
    juce::Slider::mouseDown (e);
    setSliderSnapsToMousePosition (snaps);

    relativeDrag = fine = true;
    anchor = e.position;
    anchorProportion = valueToProportionOfLength (getValue());
}

void FineSlider::mouseUp (const juce::MouseEvent& e)
{
    if (! ParameterControl::isMenuClick (*this, e))
        juce::Slider::mouseUp (e);
}

void FineSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (ParameterControl::isMenuClick (*this, e))
        return;

    const bool wantFine = e.mods.isShiftDown();
    if (! isEnabled() || e.mods.isPopupMenu() || (! relativeDrag && ! wantFine))
    {
        juce::Slider::mouseDrag (e);
        return;
    }

    // Shift pressed or released mid-drag: re-anchor at the current value and skip this event, so
    // the value does not jump.
    if (! relativeDrag || wantFine != fine)
    {
        relativeDrag = true;
        fine = wantFine;
        anchor = e.position;
        anchorProportion = valueToProportionOfLength (getValue());
        return;
    }

    // With a drag sensitivity of 250 pixels, fine mode needs 2500; 100 pixels right from an anchor
    // at 0.5 gives 0.54.
    const auto pixels = pixelsForFullRange() * (fine ? fineFactor : 1.0);
    const auto proportion = juce::jlimit (0.0, 1.0, anchorProportion + travelAlongSlider (e.position - anchor) / pixels);
    setValue (snapValue (proportionOfLengthToValue (proportion), juce::Slider::absoluteDrag), juce::sendNotificationSync);
}

void FineSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if ((wheelStep <= 0.0 && ! onWheelNotches) || ! isEnabled() || ! isScrollWheelEnabled() || e.mods.isAnyMouseButtonDown())
    {
        juce::Slider::mouseWheelMove (e, wheel);
        return;
    }

    // Some systems deliver one notch twice.
    if (e.eventTime == lastWheelTime)
        return;
    lastWheelTime = e.eventTime;

    const auto delta = (std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? -wheel.deltaX : wheel.deltaY)
                       * (wheel.isReversed ? -1.0f : 1.0f);
    int notches = 0;
    if (wheel.isSmooth)
    {
        smoothTravel += delta;
        // The cast truncates towards zero: two pieces of 0.1 give one notch with about 0.005 left
        // over, and -0.3 gives -1 with the remainder kept negative.
        notches = (int) (smoothTravel / wheelNotch);
        smoothTravel -= (float) notches * wheelNotch;
    }
    else
    {
        notches = delta > 0.0f ? 1 : (delta < 0.0f ? -1 : 0);
    }

    if (notches == 0)
        return;

    const bool fineNotch = e.mods.isShiftDown() || e.mods.isCtrlDown();
    if (onWheelNotches)
    {
        onWheelNotches (notches, fineNotch);
        return;
    }

    const auto step = fineNotch ? fineWheelStep : wheelStep;
    // Wraps the change in a drag gesture so listeners see a begin and an end around it.
    const juce::Slider::ScopedDragNotification gesture (*this);
    setValue (getValue() + notches * step, juce::sendNotificationSync);
}

juce::String FineSlider::tooltipFor (const juce::String& name, const juce::String& typedExample)
{
    auto tip = name + ": drag to change, " + fineDragHint + ", double-click: default";
    if (typedExample.isNotEmpty())
        tip << "; click the value to type one, e.g. " << typedExample;
    return tip;
}

double FineSlider::travelAlongSlider (juce::Point<float> offset) const noexcept
{
    switch (getSliderStyle())
    {
        case RotaryHorizontalVerticalDrag:
            // Right and up both add, since y grows downwards.
            return (double) (offset.x - offset.y);
        case LinearVertical:
        case LinearBarVertical:
        case RotaryVerticalDrag:
        case TwoValueVertical:
        case ThreeValueVertical:
            return (double) -offset.y;
        case LinearHorizontal:
        case LinearBar:
        case Rotary:
        case RotaryHorizontalDrag:
        case IncDecButtons:
        case TwoValueHorizontal:
        case ThreeValueHorizontal:
            break;
    }
    return (double) offset.x;
}

double FineSlider::pixelsForFullRange() const
{
    // A linear slider that follows the mouse sweeps its range over its own track; other styles over the drag
    // sensitivity.
    if (isRotary() || ! getSliderSnapsToMousePosition())
        return juce::jmax (1, getMouseDragSensitivity());

    // Measured between the positions of the minimum and the maximum, at least one pixel.
    return juce::jmax (1.0, (double) std::abs (getPositionOfValue (getMaximum()) - getPositionOfValue (getMinimum())));
}
