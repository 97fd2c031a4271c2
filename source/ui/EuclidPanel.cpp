/*
 * Builds the Euclid pop-up's controls and keeps them in step with the shared PatternGenerators.
 * Choosing a row reloads the hits and rotation sliders from that row. Moving either slider writes
 * both values back at once through setEuclid. beginEuclid runs when the panel opens and again on
 * each row change.
 */
#include "ui/EuclidPanel.h"

#include "ui/Fonts.h"
#include "ui/Palette.h"

EuclidPanel::EuclidPanel (PatternGenerators& generatorsToUse, int row) : generators (generatorsToUse)
{
    generators.beginEuclid();

    title.setText ("EUCLID", juce::dontSendNotification);
    title.setFont (makeFont (12.0f, true));
    title.setColour (juce::Label::textColourId, Palette::drumAccent);
    addAndMakeVisible (title);

    for (int i = 0; i < PatternGenerators::numRows; ++i)
        rowBox.addItem (PatternGenerators::rowName (i), i + 1);
    rowBox.setTooltip ("The drum row to fill");
    rowBox.onChange = [this]
    {
        selectRow (getRow());
        if (onRowChosen)
            onRowChosen (getRow());
    };
    addAndMakeVisible (rowBox);

    hitsBox.onChange = [this] (int) { apply(); };
    rotateBox.onChange = [this] (int) { apply(); };
    addAndMakeVisible (hitsBox);
    addAndMakeVisible (rotateBox);

    selectRow (row);
    setSize (width, height);
}

void EuclidPanel::selectRow (int row)
{
    const auto r = juce::jlimit (0, PatternGenerators::numRows - 1, row);
    // Set without notification, so this call does not fire onChange and re-enter selectRow.
    rowBox.setSelectedItemIndex (r, juce::dontSendNotification);

    // A new row starts from what it has; its own changes then count as a step of their own.
    generators.beginEuclid();
    const auto length = generators.getDrumLength();
    hitsBox.slider.setRange (0, length, 1.0);
    // For a 16-step pattern, hits run 0 to 16 and rotation 0 to 15; the floor of 1 keeps the
    // rotation range from shrinking to nothing when the length is 1.
    rotateBox.slider.setRange (0, juce::jmax (1, length - 1), 1.0);
    hitsBox.setValue (generators.hitsInRow (r));
    // The stored rotation is wrapped into the length, e.g. 18 on a 16-step row shows as 2.
    rotateBox.setValue (generators.getEuclidRotation (r) % length);
}

void EuclidPanel::apply()
{
    generators.setEuclid (getRow(), hitsBox.getValue(), rotateBox.getValue());
}

void EuclidPanel::paint (juce::Graphics& g)
{
    g.fillAll (Palette::panel);
}

void EuclidPanel::resized()
{
    auto area = getLocalBounds().reduced (6);
    auto top = area.removeFromTop (22);
    title.setBounds (top.removeFromLeft (64));
    rowBox.setBounds (top);
    area.removeFromTop (6);
    hitsBox.setBounds (area.removeFromTop (22).withTrimmedLeft (40));
    area.removeFromTop (6);
    rotateBox.setBounds (area.removeFromTop (22).withTrimmedLeft (40));
}
