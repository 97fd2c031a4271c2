#include "ui/SongStrip.h"

#include "ui/Fonts.h"
#include "ui/Palette.h"
#include "sequencer/SongModel.h"

void SongStrip::setState (const std::vector<int>& newBars, int newCursor, int newPlayingBar)
{
    newCursor = juce::jlimit (0, juce::jmax (0, (int) newBars.size() - 1), newCursor);
    if (newBars == bars && newCursor == cursor && newPlayingBar == playingBar)
        return;

    bars = newBars;
    cursor = newCursor;
    playingBar = newPlayingBar;
    setSize ((int) bars.size() * barWidth, getHeight());
    repaint();
}

void SongStrip::paint (juce::Graphics& g)
{
    for (int i = 0; i < (int) bars.size(); ++i)
    {
        const auto area = barBounds (i).reduced (2).toFloat();
        g.setColour (i == cursor ? Palette::highlight.brighter (0.4f) : Palette::stepOff);
        g.fillRoundedRectangle (area, 3.0f);

        g.setColour (Palette::text.withAlpha (0.5f));
        g.setFont (makeFont (10.0f));
        g.drawText (juce::String (i + 1), area.withHeight (13.0f), juce::Justification::centred);

        g.setColour (Palette::synthAccent);
        g.setFont (makeFont (12.0f, true));
        g.drawText (SongModel::patternName (bars[(size_t) i]), area.withTrimmedTop (12.0f), juce::Justification::centred);

        if (i == cursor)
        {
            g.setColour (Palette::synthAccent.withAlpha (0.8f));
            g.drawRoundedRectangle (area, 3.0f, 1.0f);
        }
        if (i == playingBar)
        {
            g.setColour (Palette::playhead.withAlpha (0.9f));
            g.drawRoundedRectangle (area.expanded (1.0f), 3.0f, 2.0f);
        }
    }
}

void SongStrip::mouseDown (const juce::MouseEvent& event)
{
    const auto bar = event.x / barWidth;
    if (bar >= 0 && bar < (int) bars.size() && onBarClicked)
        onBarClicked (bar);
}
