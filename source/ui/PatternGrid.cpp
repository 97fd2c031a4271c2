/*
 * Paints the 64 patterns as an 8 by 8 grid, with a header row of column numbers 1 to 8 above and
 * row letters A to H at the left. The owner pushes slot contents, the selection, the playing
 * pattern and the waiting flag through setState, which repaints only on a change. slotBounds
 * places every slot and numberAt inverts it, so a click turns into a pattern number for onSelect.
 */
#include "ui/PatternGrid.h"

#include "ui/Fonts.h"
#include "ui/Palette.h"
#include "sequencer/SongModel.h"

void PatternGrid::setState (const std::array<Slot, numPatterns>& newSlots, int newSelected, int newPlaying,
                            bool newPending)
{
    // Slot comparison covers the synth, drums and in-song flags and the name, so a rename alone
    // also repaints.
    if (newSlots == slots && newSelected == selected && newPlaying == playing && newPending == pending)
        return;

    slots = newSlots;
    selected = newSelected;
    playing = newPlaying;
    pending = newPending;
    repaint();
}

juce::Rectangle<int> PatternGrid::slotBounds (int number) const noexcept
{
    // Integer division leaves up to 7 px at the right and bottom outside every slot: a width of
    // 820 gives cells of 100 px and 4 px spare.
    const int cellWidth = (getWidth() - labelWidth) / 8;
    const int cellHeight = (getHeight() - headerHeight) / 8;
    // Numbers run across then down: number 10 is column 2 of row 1, so with 100 px cells x is 16 +
    // 200 = 216 and y is 14 plus one cell height.
    return { labelWidth + (number % 8) * cellWidth, headerHeight + (number / 8) * cellHeight, cellWidth, cellHeight };
}

int PatternGrid::numberAt (juce::Point<int> position) const noexcept
{
    // A linear search over all slots; the header, the letter column and the spare strip give -1.
    for (int n = 0; n < numPatterns; ++n)
        if (slotBounds (n).contains (position))
            return n;
    return -1;
}

void PatternGrid::paint (juce::Graphics& g)
{
    g.setFont (makeFont (smallestTextHeight));
    g.setColour (Palette::text.withAlpha (0.5f));
    for (int i = 0; i < 8; ++i)
    {
        // Column i's number is centred over slot i of the first row, and row i's letter sits
        // beside slot i * 8, the first of that row.
        const auto column = slotBounds (i);
        g.drawText (juce::String (i + 1), column.getX(), 0, column.getWidth(), headerHeight, juce::Justification::centred);
        const auto row = slotBounds (i * 8);
        g.drawText (juce::String::charToString ((juce::juce_wchar) ('A' + i)), 0, row.getY(), labelWidth, row.getHeight(),
                    juce::Justification::centredLeft);
    }

    for (int n = 0; n < numPatterns; ++n)
    {
        const auto& slot = slots[(size_t) n];
        const auto area = slotBounds (n).reduced (2).toFloat();
        const bool empty = ! slot.synth && ! slot.drums;

        // Selected is brightest, a slot with content plain, an empty one darker.
        g.setColour (n == selected ? Palette::highlight.brighter (0.4f) : empty ? Palette::stepOff.darker (0.3f) : Palette::stepOff);
        g.fillRoundedRectangle (area, 3.0f);

        // Content bars along the bottom: synth on the left half, drums on the right.
        const auto bars = area.withTrimmedTop (area.getHeight() - 4.0f).reduced (3.0f, 1.0f);
        if (slot.synth)
        {
            g.setColour (Palette::synthAccent);
            g.fillRect (bars.withWidth (bars.getWidth() * 0.5f - 1.0f));
        }
        if (slot.drums)
        {
            g.setColour (Palette::drumAccent);
            g.fillRect (bars.withTrimmedLeft (bars.getWidth() * 0.5f + 1.0f));
        }

        g.setColour (empty && n != selected ? Palette::text.withAlpha (0.35f) : Palette::text);
        g.setFont (makeFont (11.0f, n == selected));
        // No name: the number alone, centred.
        if (slot.name.isEmpty())
        {
            g.drawText (SongModel::patternName (n), area.withTrimmedBottom (4.0f), juce::Justification::centred);
        }
        else if (area.getWidth() >= 60.0f)
        {
            // Room for the name beside the number, as the song strip and the MIDI markers name it.
            auto text = area.withTrimmedBottom (4.0f).reduced (4.0f, 0.0f);
            g.drawText (SongModel::patternName (n), text.removeFromLeft (22.0f), juce::Justification::centredLeft);
            g.setFont (makeFont (smallestTextHeight));
            g.drawFittedText (slot.name, text.toNearestInt(), juce::Justification::centredLeft, 1, 0.9f);
        }
        else
        {
            auto text = area.withTrimmedBottom (4.0f);
            g.setFont (makeFont (smallestTextHeight, n == selected));
            g.drawText (SongModel::patternName (n), text.removeFromTop (text.getHeight() * 0.5f).translated (0.0f, 1.0f),
                        juce::Justification::centred);
            g.setFont (makeFont (smallestTextHeight));
            g.drawFittedText (slot.name, text.toNearestInt().reduced (1, 0), juce::Justification::centred, 1, 1.0f);
        }

        // A small dot in the top right marks a pattern the song uses.
        if (slot.inSong)
        {
            g.setColour (Palette::text.withAlpha (0.6f));
            g.fillEllipse (area.getRight() - 6.0f, area.getY() + 3.0f, 3.0f, 3.0f);
        }

        if (n == selected)
        {
            g.setColour (Palette::synthAccent.withAlpha (0.8f));
            g.drawRoundedRectangle (area, 3.0f, 1.0f);
        }

        // The playing frame wins; the faint waiting frame shows only on the selected slot when it
        // is not the one playing.
        if (n == playing)
        {
            g.setColour (Palette::playhead.withAlpha (0.9f));
            g.drawRoundedRectangle (area.expanded (1.0f), 3.0f, 2.0f);
        }
        else if (pending && n == selected)
        {
            g.setColour (Palette::playhead.withAlpha (0.45f));
            g.drawRoundedRectangle (area.expanded (1.0f), 3.0f, 1.0f);
        }
    }
}

void PatternGrid::mouseDown (const juce::MouseEvent& event)
{
    const auto number = numberAt (event.getPosition());
    // Clicks outside the slots, or with no onSelect set, are ignored.
    if (number >= 0 && onSelect)
        onSelect (number);
}
