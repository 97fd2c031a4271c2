#pragma once

#include "engine/ExportJob.h"
#include "session/ExportSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class OndrelProcessor;

// What the EXPORT button offers: "Audio...", "Stems..." and "MIDI...", each asking for its settings, then for the
// file or folder, then showing the export's progress with a Cancel button until it is done.
class ExportMenu : private juce::Timer
{
public:
    explicit ExportMenu (OndrelProcessor& processor);
    ~ExportMenu() override;

    void showMenu (juce::Component& button);

    // Starts an export with settings already chosen and shows its progress; false when one is running already or it
    // could not start (a warning says why).
    bool startExport (const ExportJob::Request& request);

    bool isExporting() const noexcept { return job != nullptr; }

    // How many times the last export looped the pattern (4 before the first).
    int getLoops() const noexcept { return choices.loops; }
    void cancelExport();

    // The rates offered besides the device's own.
    static constexpr int rates[] = { 44100, 48000, 96000 };

private:
    void askSettings (ExportJob::Kind kind);
    void settingsChosen (ExportJob::Kind kind, bool song, int result);
    void chooseTarget (const ExportJob::Request& request);
    // Where the last export went; the next one's dialog starts there. Message thread.
    static juce::File& lastExportFolder();
    void finish();
    void timerCallback() override;

    OndrelProcessor& processor;

    std::unique_ptr<juce::AlertWindow> settingsWindow;
    std::unique_ptr<juce::FileChooser> chooser;
    std::unique_ptr<ExportJob> job;
    std::unique_ptr<juce::AlertWindow> progressWindow;
    double shownProgress = 0.0; // the progress bar's value, updated from the timer

    // The last choices, offered again next time: the session's, so they outlive the window and are saved.
    ExportSettings& choices;

    // Dialogs call back later, perhaps after the window has closed.
    JUCE_DECLARE_WEAK_REFERENCEABLE (ExportMenu)
};
