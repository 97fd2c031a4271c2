#pragma once

#include "engine/ExportJob.h"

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
    int getLoops() const noexcept { return loops; }
    void cancelExport();

    // The rates offered besides the device's own.
    static constexpr int rates[] = { 44100, 48000, 96000 };

private:
    void askSettings (ExportJob::Kind kind);
    void settingsChosen (ExportJob::Kind kind, bool song, int result);
    void chooseTarget (const ExportJob::Request& request);
    void finish();
    void timerCallback() override;

    OndrelProcessor& processor;

    std::unique_ptr<juce::AlertWindow> settingsWindow;
    std::unique_ptr<juce::FileChooser> chooser;
    std::unique_ptr<ExportJob> job;
    std::unique_ptr<juce::AlertWindow> progressWindow;
    double shownProgress = 0.0; // the progress bar's value, updated from the timer

    // The last choices, offered again next time.
    int rateChoice = 0;
    int formatChoice = 1;
    int loops = 4;

    // Dialogs call back later, perhaps after the window has closed.
    JUCE_DECLARE_WEAK_REFERENCEABLE (ExportMenu)
};
