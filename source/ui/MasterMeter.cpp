/*
 * Shows the master's left and right LevelMeterBars over a dB scale, with one gain-reduction row
 * per stage below them. show passes the channel ballistics straight to the bars. It keeps each
 * stage's reduction rounded to 0.1 dB, along with which stages are present. It repaints only the
 * reduction rows, and only when a rounded figure or the presence changed. Clicks on either bar or
 * on the meter itself all end in onClearClips.
 */
#include "ui/MasterMeter.h"

#include "ui/Fonts.h"
#include "ui/Palette.h"

#include <cmath>
#include <limits>

namespace
{
// The dB labels take labelWidth on the left and the figures take figureWidth on the right; the
// bars and the scale get the width between them.
constexpr int labelWidth = 44;
constexpr int figureWidth = 52;
constexpr int rowHeight = 9;
// paint indexes these names by stage number.
const char* const stageNames[] { "LIMIT", "GLUE" };
} // namespace

MasterMeter::MasterMeter()
{
    for (auto* bar : { &leftBar, &rightBar })
    {
        // Both bars forward their click to the one onClearClips, so a click on either bar clears
        // the marks of all of them.
        bar->onClearClip = [this]
        {
            if (onClearClips)
                onClearClips();
        };
        addAndMakeVisible (*bar);
    }
}

void MasterMeter::show (const MeterBallistics& left, const MeterBallistics& right,
                        const std::array<MeterBallistics, LevelMeters::numStages>& stages,
                        const std::array<bool, LevelMeters::numStages>& stagesPresent)
{
    leftBar.show (left);
    rightBar.show (right);

    bool changed = stagesPresent != present;
    for (size_t s = 0; s < stages.size(); ++s)
    {
        // A tenth of a dB is what the figure shows.
        const auto reduction = std::round (stages[s].getReduction() * 10.0f) / 10.0f;
        changed = changed || reduction != reductions[s];
        reductions[s] = reduction;
    }
    present = stagesPresent;
    if (changed)
        repaint (reductionArea (0).getUnion (reductionArea (1)));
}

juce::Rectangle<int> MasterMeter::reductionArea (int stage) const
{
    // The rows start below the two bar rows and the scale. With rowHeight 9 this gives y = 34 for
    // stage 0 and y = 47 for stage 1.
    return { 0, 2 * rowHeight + 16 + stage * (rowHeight + 4), getWidth(), rowHeight };
}

void MasterMeter::resized()
{
    const auto barWidth = std::max (0, getWidth() - labelWidth - figureWidth);
    // Using rowHeight - 1 leaves a one-pixel gap between the left and right bars.
    leftBar.setBounds (labelWidth, 0, barWidth, rowHeight - 1);
    rightBar.setBounds (labelWidth, rowHeight, barWidth, rowHeight - 1);
    // The scale has the same x and width as the bars, so a tick placed with proportionOf lines up
    // with the bar level it names.
    scaleArea = { labelWidth, 2 * rowHeight, barWidth, 12 };
}

void MasterMeter::paint (juce::Graphics& g)
{
    g.setFont (makeFont (smallestTextHeight, true));
    g.setColour (Palette::synthAccent);
    g.drawFittedText ("MASTER", 0, 0, labelWidth - 4, 2 * rowHeight, juce::Justification::centredLeft, 1, 0.8f);

    g.setColour (Palette::text.withAlpha (0.6f));
    g.setFont (makeFont (smallestTextHeight));
    // Every mark gets its tick; a figure that would run into the one before it is left out (-6 beside -12 on a
    // narrow meter).
    int figuresEnd = std::numeric_limits<int>::min();
    for (const auto decibels : { -48, -24, -12, -6, -3, 0 })
    {
        const auto x = scaleArea.getX() + (int) std::lround (LevelMeterBar::proportionOf ((float) decibels) * (float) scaleArea.getWidth());
        g.fillRect (x, scaleArea.getY(), 1, 3);
        const auto text = juce::String (decibels);
        const auto half = (int) std::ceil (g.getCurrentFont().getStringWidthFloat (text) * 0.5f);
        // A figure is skipped when its left edge would come within 3 px of the previous figure's
        // right edge. figuresEnd moves only when a figure is drawn.
        if (x - half < figuresEnd + 3)
            continue;
        g.drawText (text, x - 12, scaleArea.getY() + 2, 24, 10, juce::Justification::centred);
        figuresEnd = x + half;
    }

    for (int s = 0; s < LevelMeters::numStages; ++s)
    {
        if (! present[(size_t) s])
            continue;

        const auto row = reductionArea (s);
        g.setColour (Palette::text.withAlpha (0.8f));
        g.setFont (makeFont (smallestTextHeight, true));
        g.drawText (stageNames[s], row.withWidth (labelWidth - 4), juce::Justification::centredLeft);

        // Reduction grows from the right-hand end, as the gain it takes away.
        const auto bar = row.withX (labelWidth).withWidth (std::max (0, getWidth() - labelWidth - figureWidth));
        g.setColour (Palette::background);
        g.fillRect (bar);
        const auto reduction = reductions[(size_t) s];
        // Example: 3 dB on a 120 px bar with a range of 12 dB fills 30 px. A reduction above 12 dB
        // is clamped to the full bar.
        const auto width = (int) std::lround (std::min (1.0f, reduction / reductionRange) * (float) bar.getWidth());
        g.setColour (Palette::drumAccent);
        g.fillRect (bar.withTrimmedLeft (bar.getWidth() - width));

        g.setColour (Palette::text);
        g.setFont (makeFont (smallestTextHeight));
        // A positive reduction is shown as a negative gain, such as "-3.1 dB"; zero or less reads
        // "0.0 dB".
        g.drawText (reduction > 0.0f ? "-" + juce::String (reduction, 1) + " dB" : juce::String ("0.0 dB"),
                    row.withTrimmedLeft (row.getWidth() - figureWidth + 4), juce::Justification::centredLeft);
    }
}

void MasterMeter::mouseDown (const juce::MouseEvent&)
{
    // A click on the meter outside the bars also clears the clip marks; the bars forward their own
    // clicks.
    if (onClearClips)
        onClearClips();
}
