/*
 * Draws one meter from a MeterBallistics snapshot. show copies the peak, hold, RMS and clip flag,
 * and asks for a repaint only when one of them moves on screen or the clip flag flips. paint maps
 * each dB value through proportionOf onto the longer side of the bar. A mouse press anywhere on
 * the bar calls onClearClip, if it is set.
 */
#include "ui/LevelMeterBar.h"

#include "ui/Palette.h"

#include <cmath>

LevelMeterBar::LevelMeterBar()
{
    // The bar takes clicks itself, so mouseDown can clear the clip mark; its children get none.
    setInterceptsMouseClicks (true, false);
}

float LevelMeterBar::proportionOf (float decibels) noexcept
{
    // Two straight pieces: -60..-6 dB over the lower two thirds, -6..0 dB over the top third.
    if (! (decibels > MeterBallistics::floorDecibels))
        return 0.0f;
    if (decibels >= 0.0f)
        return 1.0f;
    // Worked values: -33 dB gives 27 / 54 * 2/3 = 1/3, and -3 dB gives 2/3 + (3 / 6) / 3 = 5/6.
    if (decibels < -6.0f)
        return (decibels + 60.0f) / 54.0f * (2.0f / 3.0f);
    return 2.0f / 3.0f + (decibels + 6.0f) / 6.0f / 3.0f;
}

void LevelMeterBar::show (const MeterBallistics& ballistics)
{
    const auto length = (float) juce::jmax (getWidth(), getHeight());
    // The threshold is half a pixel along the longer side. On a 120 px bar, a change of 0.005 in
    // proportion is 0.6 px and counts as a move.
    const auto moved = [length] (float a, float b) { return std::abs (proportionOf (a) - proportionOf (b)) * length >= 0.5f; };

    const auto newClipped = ballistics.hasClipped();
    if (! moved (peak, ballistics.getPeak()) && ! moved (hold, ballistics.getHold()) && ! moved (rms, ballistics.getRms())
        && newClipped == clipped)
        return;

    peak = ballistics.getPeak();
    hold = ballistics.getHold();
    rms = ballistics.getRms();
    clipped = newClipped;
    repaint();
}

void LevelMeterBar::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    // A square bar counts as vertical.
    const bool vertical = bounds.getHeight() >= bounds.getWidth();
    g.setColour (Palette::background);
    g.fillRect (bounds);

    // The part of the meter from the floor up to a proportion.
    const auto upTo = [&] (float proportion, float inset)
    {
        // The inset narrows only the cross axis, so the RMS bar sits one pixel inside the paler
        // peak bar on each side.
        auto area = bounds.reduced (vertical ? inset : 0.0f, vertical ? 0.0f : inset);
        return vertical ? area.removeFromBottom (area.getHeight() * proportion) : area.removeFromLeft (area.getWidth() * proportion);
    };

    const auto colourFor = [] (float decibels)
    { return decibels >= -3.0f ? Palette::mute : decibels >= -12.0f ? Palette::playhead : Palette::stepOn; };

    g.setColour (colourFor (peak).withAlpha (0.45f));
    g.fillRect (upTo (proportionOf (peak), 0.0f));
    g.setColour (colourFor (rms));
    g.fillRect (upTo (proportionOf (rms), 1.0f));

    // At the floor, the hold line is left out rather than drawn at the very bottom edge.
    if (hold > MeterBallistics::floorDecibels)
    {
        const auto at = proportionOf (hold);
        g.setColour (colourFor (hold).brighter (0.3f));
        if (vertical)
            g.fillRect (bounds.getX(), bounds.getBottom() - bounds.getHeight() * at - 1.0f, bounds.getWidth(), 1.5f);
        else
            g.fillRect (bounds.getX() + bounds.getWidth() * at - 1.0f, bounds.getY(), 1.5f, bounds.getHeight());
    }

    if (clipped)
    {
        g.setColour (Palette::mute);
        if (vertical)
            g.fillRect (bounds.withHeight (3.0f));
        else
            g.fillRect (bounds.withTrimmedLeft (bounds.getWidth() - 3.0f));
    }
}

void LevelMeterBar::mouseDown (const juce::MouseEvent&)
{
    if (onClearClip)
        onClearClip();
}
