/*
 * Sets the palette's colours on the V4 look for windows, sliders, labels, buttons, tabs, combo
 * boxes, popup menus and alert windows. drawRotarySlider replaces V4's knob with a disc, a groove,
 * a value arc and a pointer. Button text is kept from shrinking below smallestTextHeight.
 * Components pick these colours up unless they set their own, as the mixer's knobs do for their
 * fill colour.
 */
#include "ui/LookAndFeel_Ondrel.h"

#include "ui/Fonts.h"
#include "ui/Palette.h"

#include <algorithm>

LookAndFeel_Ondrel::LookAndFeel_Ondrel()
{
    setColour (juce::ResizableWindow::backgroundColourId, Palette::background);
    setColour (juce::Slider::rotarySliderFillColourId, Palette::synthAccent);
    setColour (juce::Slider::rotarySliderOutlineColourId, Palette::panel);
    setColour (juce::Slider::thumbColourId, Palette::synthAccent);
    setColour (juce::Slider::trackColourId, Palette::highlight);
    setColour (juce::Slider::backgroundColourId, Palette::panel);
    setColour (juce::Slider::textBoxTextColourId, Palette::text);
    setColour (juce::Slider::textBoxBackgroundColourId, Palette::background);
    // A transparent outline leaves the slider text boxes without a visible border.
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::Label::textColourId, Palette::text);
    setColour (juce::TextButton::buttonColourId, Palette::panel);
    setColour (juce::TextButton::buttonOnColourId, Palette::synthAccent);
    setColour (juce::TextButton::textColourOffId, Palette::text);
    setColour (juce::TextButton::textColourOnId, Palette::background);
    setColour (juce::TabbedComponent::backgroundColourId, Palette::background);
    setColour (juce::TabbedButtonBar::tabOutlineColourId, Palette::panel);
    setColour (juce::TabbedButtonBar::tabTextColourId, Palette::text);
    setColour (juce::ComboBox::backgroundColourId, Palette::panel);
    setColour (juce::ComboBox::textColourId, Palette::text);
    setColour (juce::ComboBox::outlineColourId, Palette::highlight);
    setColour (juce::PopupMenu::backgroundColourId, Palette::panel);
    setColour (juce::PopupMenu::textColourId, Palette::text);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, Palette::highlight);
    setColour (juce::AlertWindow::backgroundColourId, Palette::panel);
    setColour (juce::AlertWindow::textColourId, Palette::text);
}

void LookAndFeel_Ondrel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    // The radius keeps 4 px clear of the shorter side's edge. Below 2 px nothing is drawn, because
    // the arcs at radius - 2 would have no size left.
    const float radius = (float) std::min (width, height) * 0.5f - 4.0f;
    if (radius < 2.0f)
        return;

    const float cx = (float) x + (float) width * 0.5f;
    const float cy = (float) y + (float) height * 0.5f;
    // sliderPos runs from 0 to 1, so 0.5 lands halfway between the start and end angles.
    const float angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    // The fill is read from the slider, so a slider's own rotarySliderFillColourId overrides the
    // one set in the constructor.
    const auto fill = slider.findColour (juce::Slider::rotarySliderFillColourId);
    const juce::PathStrokeType stroke (3.0f);

    g.setColour (Palette::highlight.withAlpha (0.6f));
    g.fillEllipse (cx - radius, cy - radius, 2.0f * radius, 2.0f * radius);

    juce::Path groove;
    // The groove spans the whole travel. The value arc is stroked over it with the same radius and
    // width, so it covers part of the groove exactly.
    groove.addCentredArc (cx, cy, radius - 2.0f, radius - 2.0f, 0.0f, rotaryStartAngle, rotaryEndAngle, true);
    g.setColour (Palette::background);
    g.strokePath (groove, stroke);

    // Pan and tune grow their arc from the top, so the centre value shows none.
    const bool bipolar = slider.getMinimum() < 0.0 && slider.getMaximum() > 0.0;
    // Example: a range of -1..1 counts as bipolar. The arc then starts at the midpoint angle, so a
    // value of -1 draws from the start angle to the top.
    const float arcStart = bipolar ? (rotaryStartAngle + rotaryEndAngle) * 0.5f : rotaryStartAngle;

    juce::Path valueArc;
    // min and max order the two angles, so the arc draws whether the value lies before or after
    // arcStart.
    valueArc.addCentredArc (cx, cy, radius - 2.0f, radius - 2.0f, 0.0f, std::min (angle, arcStart),
                            std::max (angle, arcStart), true);
    g.setColour (fill);
    g.strokePath (valueArc, stroke);

    juce::Path pointer;
    // The pointer is built pointing straight up from the centre. It runs from 4 px inside the rim,
    // over 0.6 of the radius, then is rotated by angle and moved to the knob's centre.
    pointer.addRectangle (-1.25f, 4.0f - radius, 2.5f, 0.6f * radius);
    g.setColour (Palette::text);
    g.fillPath (pointer, juce::AffineTransform::rotation (angle).translated (cx, cy));
}

juce::Font LookAndFeel_Ondrel::getTextButtonFont (juce::TextButton& button, int buttonHeight)
{
    const auto font = LookAndFeel_V4::getTextButtonFont (button, buttonHeight);
    // This only raises the height: a font already at or above smallestTextHeight is returned
    // unchanged.
    return font.getHeight() < smallestTextHeight ? font.withHeight (smallestTextHeight) : font;
}
