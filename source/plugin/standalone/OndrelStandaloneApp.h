#pragma once

#include "plugin/standalone/OndrelStandaloneWindow.h"
#include "plugin/standalone/StandaloneAutosave.h"

#include <memory>

// The standalone application: the framework's own, plus a command line (a preset to open, which is how the desktop
// opens a double-clicked .ondrel file, --help and --version), the About box of its window, an autosave that an
// unclean exit cannot take away (StandaloneAutosave), and a clean quit on SIGTERM. It keeps its settings
// where the framework's application kept them, so an update finds the user's devices and last state.
class OndrelStandaloneApp final : public juce::JUCEApplication
{
public:
    OndrelStandaloneApp();

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    // Each start is a window of its own, as with the framework's application.
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;

private:
    std::unique_ptr<juce::StandaloneFilterWindow> createWindow();
    // Lets the window's PLAY tell when no audio output is open, and open the audio settings from there.
    void connectAudioSettings();

    juce::ApplicationProperties appProperties;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
    std::unique_ptr<StandaloneAutosave> autosave; // the window's work kept safe while it runs
};
