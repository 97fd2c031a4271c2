#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// GENERATE, MUTATE and a small settings button for a caption row; the settings open as a pop-up menu under it, which
// opens again after each pick showing the new value.
class GeneratorBar : public juce::Component
{
public:
    static constexpr int preferredWidth = 152;

    // `what` names the part in the tooltips: "bass line", "beat".
    GeneratorBar (const juce::String& what, const juce::String& settingsTip, juce::Colour accent);

    std::function<void()> onGenerate, onMutate;
    std::function<juce::PopupMenu()> settingsMenu;

    void showSettings();

    // A short note in a call-out by MUTATE, gone at the next click.
    void showMutateNote (const juce::String& text);
    void resized() override;

    juce::TextButton generateButton { "GENERATE" };
    juce::TextButton mutateButton { "MUTATE" };
    juce::TextButton settingsButton { "..." };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GeneratorBar)
};
