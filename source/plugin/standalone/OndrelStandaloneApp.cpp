#include "plugin/standalone/OndrelStandaloneApp.h"

#include "engine/OndrelVersion.h"
#include "ui/OndrelEditor.h"

#include <iostream>

namespace
{
const char* const usage = "Usage: ondrel [PRESET.ondrel]\n"
                          "Starts the Ondrel groovebox. Given a preset file, opens it as LOAD in the window does.\n"
                          "\n"
                          "  -h, --help     show this help\n"
                          "  --version      show the version\n";

// What a command line asks for: a preset to open (none: just start), or text to print before exiting at once.
struct CommandLine
{
    juce::File preset;
    bool exitAtOnce = false;
    int exitCode = 0;
    juce::String output; // stdout when the exit code is 0, else stderr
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
        if (argument.startsWith ("-"))
            return stop (2, "ondrel: unknown option \"" + argument + "\" (ondrel --help lists the options)\n");
        if (result.preset != juce::File())
            return stop (2, "ondrel: one preset at a time, not \"" + argument + "\" as well\n");

        // Relative to where it was started, as any program takes a file name.
        result.preset = workingDirectory.getChildFile (argument);
    }

    return result;
}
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

    // The window brings back the last state from the settings first, so the preset comes on top of it.
    mainWindow = createWindow();
    mainWindow->setVisible (true);

    if (commandLine.preset != juce::File())
        if (auto* editor = dynamic_cast<OndrelEditor*> (mainWindow->getAudioProcessor()->getActiveEditor()))
            editor->openPresetFile (commandLine.preset);
}

void OndrelStandaloneApp::shutdown()
{
    mainWindow = nullptr;
    appProperties.saveIfNeeded();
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
