#include "ui/GeneratorBar.h"

#include "ui/Fonts.h"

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

    // A pick shows the menu again with the new value in it, so it is seen to have taken and the next setting is one
    // click away; Esc or a click elsewhere closes it. The pick's own action runs after this callback, so the menu is
    // built again once more later still.
    const juce::Component::SafePointer<GeneratorBar> safeThis (this);
    settingsMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&settingsButton).withDeletionCheck (*this),
                                  [safeThis] (int result)
                                  {
                                      if (result != 0)
                                          juce::MessageManager::callAsync ([safeThis]
                                          {
                                              if (safeThis != nullptr && safeThis->isShowing())
                                                  safeThis->showSettings();
                                          });
                                  });
}

void GeneratorBar::showMutateNote (const juce::String& text)
{
    // On the component that holds the bar, so it scales with the window and is not clipped by the caption.
    auto* holder = getParentComponent();
    if (holder == nullptr)
        return;

    auto note = std::make_unique<juce::Label> ("note", text);
    note->setFont (makeFont (12.0f));
    note->setJustificationType (juce::Justification::centred);
    note->setSize (juce::jmin (460, 24 + 6 * text.length()), 28); // about six pixels a character at this size
    juce::CallOutBox::launchAsynchronously (std::move (note), holder->getLocalArea (this, mutateButton.getBounds()), holder);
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
