#pragma once

#include "engine/SessionAutosave.h"
#include "plugin/standalone/OndrelStandaloneWindow.h"

#include <memory>

// Keeps the standalone application's work safe while it runs: the whole state (sound, patterns, tempo, preset name,
// window size) goes to the instance's safety copy a few seconds after the last change, and the window position and
// audio set-up go to the settings file when they change, not only on a clean quit. At start it offers the copy an
// unclean exit left behind: a question with Restore (Return) and Discard (Esc), or the answer the command line gave.
class StandaloneAutosave final : private juce::Timer
{
public:
    enum class Answer
    {
        ask,
        restore,
        discard
    };

    StandaloneAutosave (juce::StandaloneFilterWindow& window, juce::PropertiesFile& settings);
    ~StandaloneAutosave() override;

    // Offers the newest copy left by an instance that no longer runs, then starts keeping this one's.
    void begin (Answer answer);

    // Where this instance's copy goes; a clean quit deletes it once the settings hold the state.
    juce::File getFile() const { return autosave.getFile(); }

    static inline const juce::String questionTitle { "Restore unsaved work?" };
    static juce::String questionText (juce::Time savedAt);

private:
    void timerCallback() override;
    void answer (const SessionAutosave::Orphan& orphan, bool restore);
    void keepGoing();
    juce::MemoryBlock currentState() const;

    juce::StandaloneFilterWindow& window;
    juce::PropertiesFile& settings;
    SessionAutosave autosave;
    std::unique_ptr<juce::AlertWindow> question;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
};
