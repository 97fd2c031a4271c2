/*
 * Drives an export through a chain of asynchronous dialogs. askSettings shows an alert window, and
 * settingsChosen turns its fields into an ExportJob::Request, keeping them in the session's
 * ExportSettings. chooseTarget then asks for a file or folder, and startExport runs the job while
 * a 20 Hz timer copies its progress to a modal bar and calls finish once it stops running. Each
 * dialog callback holds a weak reference, so a callback that arrives after the menu is destroyed
 * does nothing. Only one job exists at a time.
 */
#include "ui/ExportMenu.h"

#include "engine/OndrelProcessor.h"
#include "sequencer/SongModel.h"

namespace
{
// Indexed by the bit-depth combo box's selected index, so its order matches "16-bit", "24-bit",
// "32-bit float".
constexpr RenderOptions::SampleFormat formats[] = { RenderOptions::SampleFormat::int16, RenderOptions::SampleFormat::int24,
                                                    RenderOptions::SampleFormat::float32 };

const char* kindName (ExportJob::Kind kind)
{
    switch (kind)
    {
        case ExportJob::Kind::audio: return "audio";
        case ExportJob::Kind::stems: return "stems";
        case ExportJob::Kind::midi: return "MIDI";
    }
    // Reached only for a value outside the enum's three cases.
    return "";
}

void showWarning (const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Ondrel", message);
}
} // namespace

ExportMenu::ExportMenu (OndrelProcessor& p) : processor (p), choices (p.session.exportSettings) {}

ExportMenu::~ExportMenu()
{
    // The job's destructor cancels it and waits for its thread.
    stopTimer();
}

void ExportMenu::showMenu (juce::Component& button)
{
    juce::PopupMenu menu;
    const juce::WeakReference<ExportMenu> self (this);
    // Items are disabled while a job runs, so a second export cannot be started from the menu.
    for (const auto& [text, kind] : { std::pair { "Audio...", ExportJob::Kind::audio }, { "Stems...", ExportJob::Kind::stems },
                                      { "MIDI...", ExportJob::Kind::midi } })
        menu.addItem (text, ! isExporting(), false, [self, k = kind]
                      {
                          if (self != nullptr)
                              self->askSettings (k);
                      });
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&button));
}

void ExportMenu::askSettings (ExportJob::Kind kind)
{
    auto& songPlayer = processor.getEngine().getSongPlayer();
    const auto song = songPlayer.getMode() == PlayMode::Song;
    const auto [first, bars] = ExportJob::songRange (processor);
    // The whole song means the range starts at bar 0, covers the full chain and no loop is on; a
    // loop over bars 5 to 8 gives first 4, bars 4 and the text "bars 5 to 8".
    const auto wholeSong = first == 0 && bars == processor.getEngine().getPatternBank().getChainLength()
                        && ! songPlayer.getLoop().isOn();
    const auto what = ! song   ? "Pattern " + juce::String (SongModel::patternName (songPlayer.getSelectedPattern())) + ", looped"
                      : wholeSong ? juce::String ("The song once through")
                                  : "The song's loop, bars " + juce::String (first + 1) + " to " + juce::String (first + bars)
                                        + ", once through";

    settingsWindow = std::make_unique<juce::AlertWindow> (
        "Export " + juce::String (kindName (kind)),
        what + (kind == ExportJob::Kind::midi ? juce::String (".") : juce::String (", then its tail until silence.")),
        juce::MessageBoxIconType::NoIcon);

    if (kind != ExportJob::Kind::midi)
    {
        const auto deviceRate = (int) std::lround (processor.getSampleRate());
        juce::StringArray rateNames { "44.1 kHz", "48 kHz", "96 kHz" };
        if (deviceRate > 0)
            rateNames.add ("The device's (" + (deviceRate % 1000 == 0 ? juce::String (deviceRate / 1000) : juce::String (deviceRate / 1000.0, 1))
                           + " kHz)");
        settingsWindow->addComboBox ("rate", rateNames, "Sample rate");
        // Without a device rate the list has three entries, so a remembered fourth choice falls
        // back to the last listed rate.
        settingsWindow->getComboBoxComponent ("rate")->setSelectedItemIndex (std::min (choices.rateChoice, rateNames.size() - 1));

        settingsWindow->addComboBox ("format", { "16-bit", "24-bit", "32-bit float" }, "Bit depth");
        settingsWindow->getComboBoxComponent ("format")->setSelectedItemIndex (choices.formatChoice);
    }

    // Only a looped pattern asks for a loop count; a song export reuses the remembered one.
    if (! song)
        settingsWindow->addTextEditor ("loops", juce::String (choices.loops), "Loops (1 to " + juce::String (ExportJob::maxLoops) + ")");

    settingsWindow->addButton ("Choose " + juce::String (kind == ExportJob::Kind::stems ? "folder..." : "file..."), 1,
                               juce::KeyPress (juce::KeyPress::returnKey));
    settingsWindow->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    const juce::WeakReference<ExportMenu> self (this);
    // Button 1 is "Choose" (Return), 0 is Cancel (Escape); the window stays owned by
    // settingsWindow and is not deleted when dismissed.
    settingsWindow->enterModalState (true, juce::ModalCallbackFunction::create ([self, kind, song] (int result)
    {
        if (self != nullptr)
            self->settingsChosen (kind, song, result);
    }), false);
}

void ExportMenu::settingsChosen (ExportJob::Kind kind, bool song, int result)
{
    {
        auto* window = settingsWindow.get();
        // Cancel, or a window already gone, ends the export here.
        if (result == 0 || window == nullptr)
        {
            settingsWindow.reset();
            return;
        }

        ExportJob::Request request;
        request.kind = kind;

        if (auto* rate = window->getComboBoxComponent ("rate"))
        {
            choices.rateChoice = juce::jlimit (0, ExportSettings::numRateChoices - 1, rate->getSelectedItemIndex());
            // Choices 0 to 2 map onto rates[]; choice 3 takes the device's current rate.
            request.sampleRate = choices.rateChoice < 3 ? rates[choices.rateChoice] : (int) std::lround (processor.getSampleRate());
        }
        if (auto* format = window->getComboBoxComponent ("format"))
        {
            choices.formatChoice = juce::jlimit (0, 2, format->getSelectedItemIndex());
            request.format = formats[choices.formatChoice];
        }
        if (! song)
            choices.loops = juce::jlimit (1, ExportJob::maxLoops, window->getTextEditorContents ("loops").getIntValue());
        request.loops = choices.loops;

        // The dialog is dropped before the file chooser opens.
        settingsWindow.reset();
        chooseTarget (request);
    }
}

juce::File& ExportMenu::lastExportFolder()
{
    // Kept for as long as the program runs (every window, every instance): one place the user exports to.
    static juce::File folder;
    return folder;
}

void ExportMenu::chooseTarget (const ExportJob::Request& settings)
{
    // Where the last export went; else the music folder when there is one (not every system has it).
    auto folder = lastExportFolder();
    // Each place is tried in order only while the folder so far is not a directory, so music, then
    // documents, then home.
    for (const auto place : { juce::File::userMusicDirectory, juce::File::userDocumentsDirectory, juce::File::userHomeDirectory })
        if (! folder.isDirectory())
            folder = juce::File::getSpecialLocation (place);
    const auto stems = settings.kind == ExportJob::Kind::stems;
    const auto extension = settings.kind == ExportJob::Kind::midi ? juce::String (".mid") : juce::String (".wav");
    // The suggested name is the preset's, e.g. "Bass.wav", or "Ondrel" when there is none.
    const auto name = processor.editorSettings.presetName.isNotEmpty() ? processor.editorSettings.presetName : juce::String ("Ondrel");

    chooser = std::make_unique<juce::FileChooser> (
        stems ? "Choose a folder for the stems" : "Export " + juce::String (kindName (settings.kind)),
        stems ? folder : folder.getChildFile (name + extension), stems ? juce::String() : "*" + extension, true, false,
        nullptr);

    const auto flags = stems ? juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories
                             : juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                   | juce::FileBrowserComponent::warnAboutOverwriting;

    const juce::WeakReference<ExportMenu> self (this);
    chooser->launchAsync (flags, [self, settings, stems, extension] (const juce::FileChooser& fc)
    {
        auto chosen = fc.getResult();
        // An empty result means the chooser was cancelled.
        if (self == nullptr || chosen == juce::File())
            return;

        auto request = settings;
        // "take" becomes "take.wav"; a name already ending in the extension is kept.
        request.target = stems || chosen.hasFileExtension (extension) ? chosen : chosen.withFileExtension (extension);
        // Stems remember the chosen folder itself, files their parent.
        lastExportFolder() = stems ? request.target : request.target.getParentDirectory();
        self->startExport (request);
    });
}

bool ExportMenu::startExport (const ExportJob::Request& request)
{
    // Refuses a second export while one exists.
    if (job != nullptr)
        return false;

    job = std::make_unique<ExportJob> (processor, request);
    if (! job->start())
    {
        showWarning ("Could not export: " + job->getError());
        // The failed job is dropped so isExporting turns false again.
        job.reset();
        return false;
    }

    shownProgress = 0.0;
    progressWindow = std::make_unique<juce::AlertWindow> ("Exporting " + juce::String (kindName (request.kind)),
                                                          request.target.getFullPathName(), juce::MessageBoxIconType::NoIcon);
    // The bar reads shownProgress by reference, so the timer only has to assign it.
    progressWindow->addProgressBarComponent (shownProgress);
    progressWindow->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    const juce::WeakReference<ExportMenu> self (this);
    progressWindow->enterModalState (true, juce::ModalCallbackFunction::create ([self] (int)
    {
        if (self != nullptr)
            self->cancelExport();
    }), false);

    // Polls every 50 ms.
    startTimerHz (20);
    return true;
}

void ExportMenu::cancelExport()
{
    if (job != nullptr)
        job->cancel();
}

void ExportMenu::timerCallback()
{
    if (job == nullptr)
    {
        stopTimer();
        return;
    }

    shownProgress = job->getProgress();
    if (job->getOutcome() != ExportJob::Outcome::running)
        finish();
}

void ExportMenu::finish()
{
    stopTimer();

    // Outcome and error are copied first because resetting the job destroys them.
    const auto outcome = job->getOutcome();
    const auto error = job->getError();
    // The job is cleared before the window closes: exitModalState runs the window's callback,
    // which calls cancelExport, and that then finds no job.
    job.reset();

    if (progressWindow != nullptr)
    {
        progressWindow->exitModalState (-1);
        progressWindow.reset();
    }

    // A cancelled export ends silently; only a failure warns.
    if (outcome == ExportJob::Outcome::failed)
        showWarning ("Could not export: " + error);
}
