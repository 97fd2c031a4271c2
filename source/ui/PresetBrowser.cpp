/*
 * Lists the library's presets that match the search box, grouped under style headers, and loads
 * one by click or by Up and Down. rows is rebuilt from the library on every search change or
 * rescan; header rows carry entry -1 and are never loaded or selected. current holds the loaded
 * entry's library index, not a row, so it survives a rebuild and is reselected when it still
 * shows. The component is its own list model and listens for keys on both the search box and the
 * list, unhooking them in the destructor; Return, Escape and the close button all go to onClose.
 */
#include "ui/PresetBrowser.h"

#include "ui/Fonts.h"
#include "ui/LabelStyle.h"
#include "ui/Palette.h"

PresetBrowser::PresetBrowser (PresetLibrary& libraryToShow) : library (libraryToShow)
{
    setOpaque (true);

    styleLabel (titleLabel, "PRESETS", 12.0f, true, Palette::synthAccent);
    addAndMakeVisible (titleLabel);

    closeButton.setTooltip ("Close (Esc)");
    closeButton.onClick = [this]
    {
        if (onClose)
            onClose();
    };
    addAndMakeVisible (closeButton);

    searchBox.setTextToShowWhenEmpty ("Search by name", Palette::text.withAlpha (0.4f));
    searchBox.setFont (makeFont (12.0f));
    searchBox.setTooltip ("Type part of a name; Up / Down load the previous / next preset of the list");
    searchBox.onTextChange = [this] { rebuildRows(); };
    searchBox.onReturnKey = [this]
    {
        if (onClose)
            onClose();
    };
    searchBox.addKeyListener (this);
    addAndMakeVisible (searchBox);

    list.setModel (this);
    list.setRowHeight (20);
    list.setColour (juce::ListBox::backgroundColourId, Palette::panel);
    list.addKeyListener (this);
    addAndMakeVisible (list);

    rebuildRows();
}

PresetBrowser::~PresetBrowser()
{
    searchBox.removeKeyListener (this);
    list.removeKeyListener (this);
}

void PresetBrowser::refresh()
{
    // Rescans first, since rows hold indices into the library's entries.
    library.rescan();
    rebuildRows();
}

void PresetBrowser::search (const juce::String& text)
{
    // Setting the text without notification does not run onTextChange, hence the explicit rebuild.
    searchBox.setText (text, false);
    rebuildRows();
}

void PresetBrowser::setCurrent (int entryIndex)
{
    if (entryIndex == current)
        return;

    current = entryIndex;
    // An entry the search hides gets no row; it stays current and is reselected when a later
    // search shows it again.
    if (const auto row = rowOfEntry (current); row >= 0)
    {
        list.selectRow (row, false, true);
        list.scrollToEnsureRowIsOnscreen (row);
    }
    list.repaint();
}

std::vector<int> PresetBrowser::shownEntries() const
{
    std::vector<int> shown;
    for (const auto& row : rows)
        if (row.entry >= 0)
            shown.push_back (row.entry);
    return shown;
}

bool PresetBrowser::step (int direction)
{
    const auto shown = shownEntries();
    if (shown.empty())
        return false;

    // From the current preset when it shows, else from the top or the bottom of the list.
    const auto at = std::find (shown.begin(), shown.end(), current);
    // With shown entries [4, 7, 9] and current 7, +1 gives index 2 and loads 9; from 9, +1 gives 3
    // and nothing loads; with current hidden, -1 starts at the last, 9.
    int index = at == shown.end() ? (direction > 0 ? 0 : (int) shown.size() - 1) : (int) (at - shown.begin()) + direction;
    if (index < 0 || index >= (int) shown.size())
        return false;

    load (rowOfEntry (shown[(size_t) index]));
    return true;
}

void PresetBrowser::rebuildRows()
{
    rows.clear();
    juce::String style;
    const auto& entries = library.getEntries();
    for (const auto index : library.search (searchBox.getText()))
    {
        const auto& entry = entries[(size_t) index];
        // A header is added each time the style differs from the row before, so a style met again
        // later in the search order gets a second header.
        if (entry.style != style)
        {
            style = entry.style;
            rows.push_back ({ style.toUpperCase(), -1 });
        }
        rows.push_back ({ entry.name, index });
    }

    list.updateContent();
    list.deselectAllRows();
    // After a rebuild only the current entry's row, if shown, is selected.
    if (const auto row = rowOfEntry (current); row >= 0)
        list.selectRow (row, false, true);
    list.repaint();
}

int PresetBrowser::rowOfEntry (int entry) const
{
    for (size_t i = 0; i < rows.size(); ++i)
        if (entry >= 0 && rows[i].entry == entry)
            return (int) i;
    return -1;
}

void PresetBrowser::load (int row)
{
    // Out-of-range rows and header rows load nothing.
    if (row < 0 || row >= (int) rows.size() || rows[(size_t) row].entry < 0)
        return;

    const auto entry = rows[(size_t) row].entry;
    // Marks the entry current before onLoad runs.
    setCurrent (entry);
    if (onLoad)
        onLoad (library.getEntries()[(size_t) entry]);
}

int PresetBrowser::getNumRows() { return (int) rows.size(); }

void PresetBrowser::paintListBoxItem (int row, juce::Graphics& g, int w, int h, bool)
{
    if (row < 0 || row >= (int) rows.size())
        return;

    const auto& r = rows[(size_t) row];
    // Header rows: the style in bold, resting on the row's bottom edge, never highlighted.
    if (r.entry < 0)
    {
        g.setColour (Palette::drumAccent);
        g.setFont (makeFont (11.0f, true));
        g.drawText (r.text, 6, 0, w - 12, h, juce::Justification::bottomLeft, true);
        return;
    }

    // The highlight follows current, not the list's own selection flag.
    if (r.entry == current)
    {
        g.setColour (Palette::highlight);
        g.fillRect (0, 0, w, h);
    }
    g.setColour (r.entry == current ? Palette::synthAccent : Palette::text);
    g.setFont (makeFont (12.0f, r.entry == current));
    g.drawText (r.text, 16, 0, w - 22, h, juce::Justification::centredLeft, true);
}

void PresetBrowser::listBoxItemClicked (int row, const juce::MouseEvent&) { load (row); }

void PresetBrowser::returnKeyPressed (int)
{
    if (onClose)
        onClose();
}

bool PresetBrowser::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (key == juce::KeyPress::upKey || key == juce::KeyPress::downKey)
    {
        // Up and Down are taken even when step finds no further preset, so the caret or selection
        // does not move at the ends.
        step (key == juce::KeyPress::downKey ? 1 : -1);
        return true;
    }
    if (key == juce::KeyPress::escapeKey)
    {
        if (onClose)
            onClose();
        return true;
    }
    // Other keys go on to the focused component.
    return false;
}

void PresetBrowser::paint (juce::Graphics& g)
{
    g.fillAll (Palette::background);
    g.setColour (Palette::synthAccent.withAlpha (0.6f));
    g.drawRect (getLocalBounds());
}

void PresetBrowser::resized()
{
    auto area = getLocalBounds().reduced (8);
    auto top = area.removeFromTop (24);
    closeButton.setBounds (top.removeFromRight (24).reduced (1));
    titleLabel.setBounds (top);
    area.removeFromTop (4);
    searchBox.setBounds (area.removeFromTop (24));
    area.removeFromTop (6);
    list.setBounds (area);
}

void PresetBrowser::visibilityChanged()
{
    // Focus goes to the search box each time the browser shows, so typing searches at once.
    if (isShowing())
        searchBox.grabKeyboardFocus();
}

void PresetBrowser::Arrow::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto area = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (down ? Palette::highlight.brighter (0.3f) : highlighted ? Palette::highlight : Palette::panel);
    g.fillRoundedRectangle (area, 3.0f);

    const auto centre = area.getCentre();
    // Half-width and half-height of the arrow triangle in pixels.
    const float w = 3.5f, h = 5.0f;
    juce::Path triangle;
    // The tip points to the side named by left, from the centre outwards.
    if (left)
        triangle.addTriangle (centre.x - w, centre.y, centre.x + w, centre.y - h, centre.x + w, centre.y + h);
    else
        triangle.addTriangle (centre.x + w, centre.y, centre.x - w, centre.y - h, centre.x - w, centre.y + h);
    // A disabled arrow is drawn faint.
    g.setColour (Palette::text.withAlpha (isEnabled() ? 0.85f : 0.3f));
    g.fillPath (triangle);
}
