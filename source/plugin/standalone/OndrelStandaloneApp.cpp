#include "plugin/standalone/OndrelStandaloneApp.h"

#include "engine/OndrelVersion.h"
#include "ui/OndrelEditor.h"

#include <iostream>

#if JUCE_LINUX || JUCE_BSD
 #include <csignal>
 #include <fcntl.h>
 #include <unistd.h>
#endif

namespace
{
const char* const usage = "Usage: ondrel [--restore-autosave | --discard-autosave] [PRESET.ondrel]\n"
                          "Starts the Ondrel groovebox. Given a preset file, opens it as LOAD in the window does.\n"
                          "\n"
                          "  --restore-autosave  restore the work an unclean exit left, without asking\n"
                          "  --discard-autosave  discard it, without asking\n"
                          "  -h, --help          show this help\n"
                          "  --version           show the version\n";

// What a command line asks for: a preset to open (none: just start), or text to print before exiting at once.
struct CommandLine
{
    juce::File preset;
    bool exitAtOnce = false;
    int exitCode = 0;
    juce::String output; // stdout when the exit code is 0, else stderr
    StandaloneAutosave::Answer autosave = StandaloneAutosave::Answer::ask;
};

CommandLine parseCommandLine (const juce::StringArray& arguments, const juce::File& workingDirectory)
{
    const auto stop = [] (int code, const juce::String& text) { return CommandLine { {}, true, code, text }; };
    CommandLine result;

    for (const auto& argument : arguments)
    {
        if (argument == "-h" || argument == "--help")
            return stop (0, usage);
        if (argument == "--version")
            return stop (0, juce::String ("Ondrel ") + OndrelVersion::text + "\n");
        if (argument == "--restore-autosave" || argument == "--discard-autosave")
        {
            result.autosave = argument == "--restore-autosave" ? StandaloneAutosave::Answer::restore
                                                               : StandaloneAutosave::Answer::discard;
            continue;
        }
        if (argument.startsWith ("-"))
            return stop (2, "ondrel: unknown option \"" + argument + "\" (ondrel --help lists the options)\n");
        if (result.preset != juce::File())
            return stop (2, "ondrel: one preset at a time, not \"" + argument + "\" as well\n");

        // Relative to where it was started, as any program takes a file name.
        result.preset = workingDirectory.getChildFile (argument);
    }

    return result;
}

#if JUCE_LINUX || JUCE_BSD
// SIGTERM (a logout, a service manager), SIGINT (Ctrl+C) and SIGHUP (the terminal closed) quit as the close button
// does, saving the state. The handler may only write to a pipe; the message loop reads it and asks to quit.
int signalPipe[2] { -1, -1 };

void quitOnTerminationSignals()
{
    if (signalPipe[0] >= 0 || ::pipe (signalPipe) != 0)
        return;
    for (const auto fd : signalPipe)
        ::fcntl (fd, F_SETFD, FD_CLOEXEC);
    ::fcntl (signalPipe[1], F_SETFL, O_NONBLOCK);

    juce::LinuxEventLoop::registerFdCallback (signalPipe[0], [] (int fd)
    {
        char received[16];
        [[maybe_unused]] const auto count = ::read (fd, received, sizeof (received));
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            app->systemRequestedQuit();
    });

    struct sigaction action {};
    action.sa_handler = [] (int)
    {
        const char byte = 1;
        [[maybe_unused]] const auto written = ::write (signalPipe[1], &byte, 1);
    };
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART; // a file being written when the signal comes goes on being written
    for (const auto number : { SIGTERM, SIGINT, SIGHUP })
        ::sigaction (number, &action, nullptr);
}
#else
void quitOnTerminationSignals() {}
#endif
} // namespace

OndrelStandaloneApp::OndrelStandaloneApp()
{
    // Where the framework's own application keeps them: ~/.config/Ondrel.settings.
    juce::PropertiesFile::Options options;
    options.applicationName = getApplicationName();
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
#if JUCE_LINUX || JUCE_BSD
    options.folderName = "~/.config";
#endif
    appProperties.setStorageParameters (options);
}

const juce::String OndrelStandaloneApp::getApplicationName() { return JucePlugin_Name; }

const juce::String OndrelStandaloneApp::getApplicationVersion() { return OndrelVersion::text; }

std::unique_ptr<juce::StandaloneFilterWindow> OndrelStandaloneApp::createWindow()
{
    const auto background = juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
#if JUCE_VERSION >= 0x080004
    auto holder = std::make_unique<juce::StandalonePluginHolder> (appProperties.getUserSettings(), false);
    return std::make_unique<OndrelStandaloneWindow> (getApplicationName(), background, std::move (holder));
#else
    return std::make_unique<OndrelStandaloneWindow> (getApplicationName(), background, appProperties.getUserSettings(), false);
#endif
}

void OndrelStandaloneApp::initialise (const juce::String&)
{
    const auto commandLine = parseCommandLine (getCommandLineParameterArray(), juce::File::getCurrentWorkingDirectory());
    if (commandLine.exitAtOnce)
    {
        (commandLine.exitCode == 0 ? std::cout : std::cerr) << commandLine.output << std::flush;
        setApplicationReturnValue (commandLine.exitCode);
        quit();
        return;
    }

    quitOnTerminationSignals();

    // The window brings back the last state from the settings first, so the preset comes on top of it.
    mainWindow = createWindow();
    mainWindow->setVisible (true);
    connectAudioSettings();

    if (auto* settings = appProperties.getUserSettings())
    {
        autosave = std::make_unique<StandaloneAutosave> (*mainWindow, *settings);
        autosave->begin (commandLine.autosave);
    }

    if (commandLine.preset != juce::File())
        if (auto* editor = dynamic_cast<OndrelEditor*> (mainWindow->getAudioProcessor()->getActiveEditor()))
            editor->openPresetFile (commandLine.preset);
}

void OndrelStandaloneApp::connectAudioSettings()
{
    auto* holder = mainWindow->getPluginHolder();
    auto* editor = dynamic_cast<OndrelEditor*> (mainWindow->getAudioProcessor()->getActiveEditor());
    if (holder == nullptr || editor == nullptr)
        return;

    editor->audioOutputProblem = [holder]
    {
        auto* device = holder->deviceManager.getCurrentAudioDevice();
        if (device != nullptr && device->isOpen() && device->getOutputChannelNames().size() > 0)
            return juce::String();
        return juce::String ("No audio output is open, so PLAY cannot be heard: no device is chosen, or the chosen one "
                             "could not be started (in use by another program, or unplugged).\n\n"
                             "Choose an output in the audio settings.");
    };
    editor->openAudioSettings = [holder] { holder->showAudioSettingsDialog(); };
}

void OndrelStandaloneApp::shutdown()
{
    const auto autosaveFile = autosave != nullptr ? autosave->getFile() : juce::File();
    autosave = nullptr;

    // Whatever way the quit came, the settings get the state; the safety copy goes only once they hold it.
    if (mainWindow != nullptr)
        mainWindow->pluginHolder->savePluginState();
    mainWindow = nullptr;

    auto* settings = appProperties.getUserSettings();
    if (settings != nullptr && settings->saveIfNeeded())
        autosaveFile.deleteFile();
}

void OndrelStandaloneApp::systemRequestedQuit()
{
    if (mainWindow != nullptr)
        mainWindow->pluginHolder->savePluginState();

    // An open dialog closes first; then the quit is asked for again.
    if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
    {
        juce::Timer::callAfterDelay (100, []
        {
            if (auto* app = juce::JUCEApplicationBase::getInstance())
                app->systemRequestedQuit();
        });
    }
    else
    {
        quit();
    }
}

JUCE_CREATE_APPLICATION_DEFINE (OndrelStandaloneApp)
