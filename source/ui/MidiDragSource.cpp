/*
 * A handle that writes a file through writeFile when a drag starts and passes it to JUCE's
 * external file drag and drop. dragging blocks a second drag until the drop finishes or the mouse
 * is released. hovering and dragging both brighten the handle.
 */
#include "ui/MidiDragSource.h"

#include "ui/Fonts.h"
#include "ui/Palette.h"

MidiDragSource::MidiDragSource()
{
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
}

void MidiDragSource::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (hovering || dragging ? Palette::highlight.brighter (0.3f) : Palette::highlight);
    g.fillRoundedRectangle (area, 3.0f);

    // Three grip lines, then the word: a thing to pick up rather than to press.
    g.setColour (Palette::synthAccent);
    for (int i = 0; i < 3; ++i)
        g.fillRect (juce::Rectangle<float> (6.0f + 3.0f * (float) i, area.getCentreY() - 5.0f, 1.5f, 10.0f));

    g.setColour (Palette::text);
    g.setFont (makeFont (smallestTextHeight, true));
    g.drawText ("MIDI", getLocalBounds().withTrimmedLeft (16), juce::Justification::centred);
}

void MidiDragSource::mouseDrag (const juce::MouseEvent& e)
{
    // A drag is ignored while one is already running, for popup-menu clicks, for movements under 4
    // px and when writeFile is unset.
    if (dragging || e.mods.isPopupMenu() || e.getDistanceFromDragStart() < 4 || ! writeFile)
        return;

    dragging = true;
    repaint();

    // A SafePointer is used because the completion may arrive after the component has been
    // deleted.
    const auto done = [safe = juce::Component::SafePointer (this)]
    {
        if (safe != nullptr)
        {
            safe->dragging = false;
            safe->repaint();
        }
    };

    // The receiver copies the file (it may not move it): the next drag writes it afresh.
    const auto file = writeFile();
    // If no file exists or the drag cannot start, done runs at once so the handle does not stay
    // shown as dragging.
    if (! file.existsAsFile()
        || ! juce::DragAndDropContainer::performExternalDragDropOfFiles ({ file.getFullPathName() }, false, this, done))
        done();
}

void MidiDragSource::mouseUp (const juce::MouseEvent&)
{
    // Releasing the mouse also resets dragging, as a fallback in case the completion never
    // arrives.
    dragging = false;
    repaint();
}

void MidiDragSource::mouseEnter (const juce::MouseEvent&)
{
    hovering = true;
    repaint();
}

void MidiDragSource::mouseExit (const juce::MouseEvent&)
{
    hovering = false;
    repaint();
}
