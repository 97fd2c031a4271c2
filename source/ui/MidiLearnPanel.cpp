/*
 * Lists MidiLearn's mappings in a scrolling list, one Row per mapping, each with a FORGET button.
 * update rebuilds every row from getMappings, shows the empty message or enables FORGET ALL, and
 * lays the panel out again. The buttons only call into MidiLearn; nothing here calls update after
 * a forget, so the rows refresh only when update is called. getRowText and forgetRow give the same
 * access by row index.
 */
#include "ui/MidiLearnPanel.h"

#include "ui/Fonts.h"
#include "ui/LabelStyle.h"
#include "ui/Palette.h"

namespace
{
constexpr int rowHeight = 24;
} // namespace

MidiLearnPanel::MidiLearnPanel (MidiLearn& midiLearn) : learn (midiLearn)
{
    setOpaque (true);

    styleLabel (titleLabel, "MIDI LEARN", 12.0f, true, Palette::synthAccent);
    addAndMakeVisible (titleLabel);
    styleLabel (hintLabel, "Right-click a control, choose MIDI learn, move a controller (any channel).",
                smallestTextHeight, false, Palette::text.withAlpha (0.7f));
    // A scale of 1.0 keeps the hint at full width instead of squeezing it to fit.
    hintLabel.setMinimumHorizontalScale (1.0f);
    addAndMakeVisible (hintLabel);
    styleLabel (emptyLabel, "No controller is mapped yet.", 11.0f, false, Palette::text.withAlpha (0.7f));
    emptyLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (emptyLabel);

    closeButton.setTooltip ("Close (Esc)");
    closeButton.onClick = [this]
    {
        if (onClose)
            onClose();
    };
    addAndMakeVisible (closeButton);

    forgetAllButton.setTooltip ("Take every controller off its control");
    forgetAllButton.onClick = [this] { learn.forgetAll(); };
    addAndMakeVisible (forgetAllButton);

    // Passing false means the viewport does not own list, which is a member of the panel.
    view.setViewedComponent (&list, false);
    view.setScrollBarsShown (true, false);
    addAndMakeVisible (view);

    update();
}

void MidiLearnPanel::update()
{
    // Destroying the old rows also takes them out of list, since a component leaves its parent
    // when it is deleted.
    rows.clear();
    for (const auto& [controller, parameter] : learn.getMappings())
    {
        auto row = std::make_unique<Row>();
        row->controller = controller;
        styleLabel (row->controllerLabel, "CC " + juce::String (controller), 11.0f, true, Palette::synthAccent);
        styleLabel (row->nameLabel, parameter->getName (64), 11.0f, false, Palette::text);
        row->forgetButton.setTooltip ("Take CC " + juce::String (controller) + " off " + parameter->getName (64));
        // The controller number is captured by value, so the click still works when it runs
        // through MidiLearn and the row is later rebuilt.
        row->forgetButton.onClick = [this, c = controller] { learn.forget (c); };
        for (auto* child : std::initializer_list<juce::Component*> { &row->controllerLabel, &row->nameLabel, &row->forgetButton })
            row->addAndMakeVisible (child);
        list.addAndMakeVisible (*row);
        rows.push_back (std::move (row));
    }

    emptyLabel.setVisible (rows.empty());
    forgetAllButton.setEnabled (! rows.empty());
    // resized must run here because it also sizes list and places every new row.
    resized();
}

juce::String MidiLearnPanel::getRowText (int row) const
{
    if (row < 0 || row >= (int) rows.size())
        return {};
    // Example: "CC 74 Cutoff". An index out of range gives an empty string.
    return rows[(size_t) row]->controllerLabel.getText() + " " + rows[(size_t) row]->nameLabel.getText();
}

void MidiLearnPanel::forgetRow (int row)
{
    // An index out of range is ignored.
    if (row >= 0 && row < (int) rows.size())
        learn.forget (rows[(size_t) row]->controller);
}

void MidiLearnPanel::paint (juce::Graphics& g)
{
    g.fillAll (Palette::panel);
    g.setColour (Palette::highlight);
    g.drawRect (getLocalBounds(), 2);
}

void MidiLearnPanel::resized()
{
    auto area = getLocalBounds().reduced (12, 6);
    auto top = area.removeFromTop (20);
    closeButton.setBounds (top.removeFromRight (22));
    titleLabel.setBounds (top);
    hintLabel.setBounds (area.removeFromTop (18));
    area.removeFromTop (4);

    forgetAllButton.setBounds (area.removeFromBottom (24).removeFromRight (100));
    area.removeFromBottom (6);
    view.setBounds (area);
    // emptyLabel shares the viewport's area and is visible only when there are no rows.
    emptyLabel.setBounds (area);

    // Rows are narrowed by the scrollbar's thickness so the vertical scrollbar never covers the
    // FORGET buttons. list is rows × 24 px high, so the view scrolls once the rows outgrow it.
    const auto listWidth = area.getWidth() - view.getScrollBarThickness();
    list.setSize (listWidth, (int) rows.size() * rowHeight);
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i]->setBounds (0, (int) i * rowHeight, listWidth, rowHeight);
}

void MidiLearnPanel::Row::resized()
{
    auto area = getLocalBounds().reduced (0, 2);
    controllerLabel.setBounds (area.removeFromLeft (60));
    forgetButton.setBounds (area.removeFromRight (70));
    nameLabel.setBounds (area);
}
