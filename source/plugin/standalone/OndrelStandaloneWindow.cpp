/*
 * Rebuilds the framework window's Options menu with an About item appended and shows it
 * asynchronously. Every choice except About goes on to the framework's handleMenuResult. About
 * opens a message box with aboutText instead.
 */
#include "plugin/standalone/OndrelStandaloneWindow.h"

#include "engine/OndrelVersion.h"

namespace
{
// The framework's own items keep their numbers, which its handleMenuResult expects.
enum MenuItem
{
    audioSettings = 1,
    saveState,
    loadState,
    resetState,
    // Kept well apart from the framework's item numbers, and caught before handleMenuResult, so
    // the framework never receives it.
    about = 100
};
} // namespace

juce::String OndrelStandaloneWindow::aboutText()
{
    return juce::String ("Ondrel ") + OndrelVersion::text + "\n\n"
           + "A groovebox in one window: a bass-line synthesizer with its step sequencer, sixteen drum voices on a step "
             "grid, and an eight-strip mixer with reverb, delay and limiter.\n\n"
           + "Built with " + juce::SystemStats::getJUCEVersion() + ".";
}

void OndrelStandaloneWindow::buttonClicked (juce::Button* button)
{
    juce::PopupMenu menu;
    menu.addItem (audioSettings, TRANS ("Audio/MIDI Settings..."));
    menu.addSeparator();
    menu.addItem (saveState, TRANS ("Save current state..."));
    menu.addItem (loadState, TRANS ("Load a saved state..."));
    menu.addSeparator();
    menu.addItem (resetState, TRANS ("Reset to default state"));
    menu.addSeparator();
    menu.addItem (about, "About Ondrel...");

    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (button),
                        [safeThis = juce::Component::SafePointer<OndrelStandaloneWindow> (this)] (int result)
                        {
                            // The window may be gone by the time the menu closes, and a result of
                            // 0 means it was dismissed without a choice.
                            if (safeThis == nullptr || result == 0)
                                return;
                            // aboutText is static, so the box is built without touching the
                            // window.
                            if (result == about)
                                juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, "About Ondrel",
                                                                        aboutText());
                            else
                                safeThis->handleMenuResult (result);
                        });
}
