#include "plugin/standalone/StandaloneAutosave.h"

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
 #include <unistd.h>
#endif

namespace
{
constexpr int checkIntervalMs = 1000;

// Beside the settings file: ~/.config/Ondrel.autosave/ for ~/.config/Ondrel.settings.
juce::File autosaveFolder (const juce::PropertiesFile& settings)
{
    return settings.getFile().getSiblingFile (settings.getFile().getFileNameWithoutExtension() + ".autosave");
}

double secondsNow() { return juce::Time::getMillisecondCounterHiRes() / 1000.0; }

int ownProcessId()
{
#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
    return (int) ::getpid();
#else
    return 0;
#endif
}

enum QuestionResult
{
    dismissed = 0, // closed unanswered (the application quits): the copy is offered again next time
    restoreIt,
    discardIt
};
} // namespace

StandaloneAutosave::StandaloneAutosave (juce::StandaloneFilterWindow& w, juce::PropertiesFile& s)
    : window (w), settings (s),
      autosave (autosaveFolder (s), ownProcessId())
{
}

StandaloneAutosave::~StandaloneAutosave()
{
    stopTimer();
    *alive = false; // a question closed by its deletion answers no one
}

juce::String StandaloneAutosave::questionText (juce::Time savedAt)
{
    return "Ondrel did not close properly last time (it was stopped, or it crashed). Its work as it was at "
           + savedAt.formatted ("%H:%M:%S on %d %b %Y")
           + " was kept.\n\nRestore it, or discard it and go on with the state Ondrel had when it last closed "
             "properly?";
}

void StandaloneAutosave::begin (Answer given)
{
    const auto orphans = SessionAutosave::findOrphans (autosaveFolder (settings), SessionAutosave::isProcessRunning);
    if (orphans.empty())
    {
        keepGoing();
        return;
    }

    const auto orphan = orphans.front(); // any older ones are offered at the next starts
    if (given != Answer::ask)
    {
        answer (orphan, given == Answer::restore);
        return;
    }

    // Nothing is kept until the question is answered: a kill meanwhile leaves the copy to be offered again.
    question = std::make_unique<juce::AlertWindow> (questionTitle, questionText (orphan.savedAt),
                                                    juce::MessageBoxIconType::QuestionIcon);
    question->addButton ("Restore", restoreIt, juce::KeyPress (juce::KeyPress::returnKey));
    question->addButton ("Discard", discardIt, juce::KeyPress (juce::KeyPress::escapeKey));
    question->enterModalState (true, juce::ModalCallbackFunction::create ([this, orphan, stillHere = alive] (int result)
                               {
                                   if (! *stillHere)
                                       return;
                                   // Closed after its own callback: the window must outlive the call it makes.
                                   juce::MessageManager::callAsync ([closed = std::shared_ptr<juce::AlertWindow> (
                                                                         std::move (question))] {});
                                   if (result == dismissed)
                                       keepGoing();
                                   else
                                       answer (orphan, result == restoreIt);
                               }),
                               false);
}

void StandaloneAutosave::answer (const SessionAutosave::Orphan& orphan, bool restore)
{
    if (restore)
        if (auto* processor = window.getAudioProcessor())
            processor->setStateInformation (orphan.state.getData(), (int) orphan.state.getSize());

    // The restored work is this instance's now; only once it is kept here may the old copy go.
    if (! restore || autosave.saveNow (currentState()))
        orphan.file.deleteFile();

    keepGoing();
}

void StandaloneAutosave::keepGoing()
{
    timerCallback(); // notes the state the instance starts from
    startTimer (checkIntervalMs);
}

juce::MemoryBlock StandaloneAutosave::currentState() const
{
    juce::MemoryBlock state;
    if (auto* processor = window.getAudioProcessor())
        processor->getStateInformation (state);
    return state;
}

void StandaloneAutosave::timerCallback()
{
    autosave.update (currentState(), secondsNow());

    // The settings file writes itself a few seconds after a value changes; unchanged values change nothing.
    settings.setValue ("windowX", window.getX());
    settings.setValue ("windowY", window.getY());
    if (auto* holder = window.getPluginHolder())
        holder->saveAudioDeviceState();
}
