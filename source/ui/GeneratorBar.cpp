#include "ui/GeneratorBar.h"

GeneratorBar::GeneratorBar (const juce::String& what, const juce::String& settingsTip, juce::Colour accent)
{
    generateButton.setTooltip ("Make a new " + what + " for this pattern; \"...\" sets how");
    generateButton.setColour (juce::TextButton::buttonColourId, accent.darker (0.6f));
    generateButton.onClick = [this]
    {
        if (onGenerate)
            onGenerate();
    };
    addAndMakeVisible (generateButton);

    mutateButton.setTooltip ("Vary a few steps of this " + what);
    mutateButton.onClick = [this]
    {
        if (onMutate)
            onMutate();
    };
    addAndMakeVisible (mutateButton);

    settingsButton.setTooltip (settingsTip);
    settingsButton.onClick = [this] { showSettings(); };
    addAndMakeVisible (settingsButton);
}

void GeneratorBar::showSettings()
{
    if (! settingsMenu)
        return;

    settingsMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&settingsButton).withDeletionCheck (*this));
}

void GeneratorBar::resized()
{
    auto area = getLocalBounds();
    settingsButton.setBounds (area.removeFromRight (22));
    area.removeFromRight (4);
    mutateButton.setBounds (area.removeFromRight (56));
    area.removeFromRight (4);
    generateButton.setBounds (area);
}
