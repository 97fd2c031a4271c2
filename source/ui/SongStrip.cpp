/*
 * Draws the song as a row of bar boxes and turns presses on them into bar numbers. setState and
 * setArrangement take the bars, cursor, playing bar, names and loop from outside and repaint only
 * when something differs; paint builds each box from those and from the selection between anchor
 * and cursor. Presses and drags only report bars through onBarClicked; the cursor moves when the
 * owner passes it back through setState, while Shift or a drag leaves the anchor where it was.
 */
#include "ui/SongStrip.h"

#include "ui/Fonts.h"
#include "ui/Palette.h"
#include "sequencer/SongModel.h"

void SongStrip::setState (const std::vector<int>& newBars, int newCursor, int newPlayingBar)
{
    // With no bars, last is 0, so the cursor and anchor clamp to 0; with 5 bars, a cursor of 9
    // becomes 4.
    const auto last = juce::jmax (0, (int) newBars.size() - 1);
    newCursor = juce::jlimit (0, last, newCursor);
    // The anchor is clamped again because the song may have shrunk, and it is compared too, so a
    // change that only moves the anchor still repaints.
    const auto newAnchor = juce::jlimit (0, last, anchor);
    if (newBars == bars && newCursor == cursor && newPlayingBar == playingBar && newAnchor == anchor)
        return;

    bars = newBars;
    cursor = newCursor;
    anchor = newAnchor;
    playingBar = newPlayingBar;
    // The width follows the bar count (12 bars give 480 px), which lets a surrounding viewport
    // scroll.
    setSize ((int) bars.size() * barWidth, getHeight());
    repaint();
}

void SongStrip::setArrangement (const std::vector<juce::String>& barNames, SongPlayer::Loop newLoop)
{
    if (barNames == names && newLoop == loop)
        return;

    names = barNames;
    loop = newLoop;
    repaint();
}

void SongStrip::setAnchor (int bar)
{
    bar = juce::jlimit (0, juce::jmax (0, (int) bars.size() - 1), bar);
    if (bar != anchor)
    {
        anchor = bar;
        repaint();
    }
}

void SongStrip::paint (juce::Graphics& g)
{
    // end is one past the last selected bar: anchor 2 and cursor 5 give first 2 and end 6.
    const auto first = getSelectionStart(), end = first + getSelectionLength();

    for (int i = 0; i < (int) bars.size(); ++i)
    {
        const auto area = barBounds (i).reduced (2).toFloat();
        const bool selected = i >= first && i < end;
        g.setColour (selected ? Palette::highlight.brighter (i == cursor ? 0.4f : 0.25f) : Palette::stepOff);
        g.fillRoundedRectangle (area, 3.0f);

        g.setColour (Palette::text.withAlpha (0.5f));
        g.setFont (makeFont (smallestTextHeight));
        g.drawText (juce::String (i + 1), area.withHeight (13.0f), juce::Justification::centred);

        // names may be shorter than bars; the missing names count as empty.
        const auto name = i < (int) names.size() ? names[(size_t) i] : juce::String();
        auto below = area.withTrimmedTop (12.0f);
        g.setColour (Palette::synthAccent);
        g.setFont (makeFont (12.0f, true));
        // Without a name, the pattern's name fills everything below the number; with one, it takes
        // only the top 16 px and leaves the rest to the name.
        g.drawText (SongModel::patternName (bars[(size_t) i]), name.isEmpty() ? below : below.removeFromTop (16.0f),
                    juce::Justification::centred);
        if (name.isNotEmpty())
        {
            g.setColour (Palette::text.withAlpha (0.8f));
            g.setFont (makeFont (smallestTextHeight));
            g.drawFittedText (name, below.toNearestInt().reduced (1, 0), juce::Justification::centredTop, 1, 1.0f);
        }

        if (i == cursor)
        {
            g.setColour (Palette::synthAccent.withAlpha (0.8f));
            g.drawRoundedRectangle (area, 3.0f, 1.0f);
        }
        if (i == playingBar)
        {
            g.setColour (Palette::playhead.withAlpha (0.9f));
            // The playing frame is drawn after the cursor's outline and grown by 1 px, so it sits
            // outside that outline.
            g.drawRoundedRectangle (area.expanded (1.0f), 3.0f, 2.0f);
        }
    }

    // The loop range: a line over its bars, with ends, in the drum colour so it reads apart from the playhead.
    if (loop.isOn() && loop.first < (int) bars.size())
    {
        // A loop that ends past the song is drawn only to the last bar.
        const auto last = juce::jmin (loop.last, (int) bars.size() - 1);
        const auto from = (float) barBounds (loop.first).getX() + 2.0f;
        const auto to = (float) barBounds (last).getRight() - 2.0f;
        g.setColour (Palette::drumAccent);
        g.fillRect (from, 0.0f, to - from, 2.0f);
        g.fillRect (from, 0.0f, 2.0f, 6.0f);
        g.fillRect (to - 2.0f, 0.0f, 2.0f, 6.0f);
    }
}

int SongStrip::barAt (int x) const noexcept
{
    // A drag past either end is clamped to the first or last bar.
    return juce::jlimit (0, juce::jmax (0, (int) bars.size() - 1), x / barWidth);
}

void SongStrip::mouseDown (const juce::MouseEvent& event)
{
    // Unlike barAt, a press beside the bars is ignored instead of clamped.
    const auto bar = event.x / barWidth;
    if (bar < 0 || bar >= (int) bars.size())
        return;

    // Shift keeps the anchor, so the selection runs from it to the bar pressed.
    if (! event.mods.isShiftDown())
        anchor = bar;
    if (onBarClicked)
        onBarClicked (bar);
    repaint();
}

void SongStrip::mouseDrag (const juce::MouseEvent& event)
{
    const auto bar = barAt (event.x);
    // The callback fires only when the bar under the mouse differs from the cursor, so it fires
    // about once per bar crossed; the anchor stays put, so the drag widens the selection.
    if (bar != cursor && onBarClicked)
        onBarClicked (bar);
}
