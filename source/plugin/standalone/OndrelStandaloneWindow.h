#pragma once

// The framework's standalone window and plug-in holder, which its own application class would otherwise include.
#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#if JUCE_MAJOR_VERSION < 8
 #include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>
#endif
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <utility>

// The framework's standalone window with "About Ondrel..." at the end of its Options menu. Everything else (the
// audio and MIDI settings, saving and loading the state, the reset) stays the framework's own.
class OndrelStandaloneWindow final : public juce::StandaloneFilterWindow
{
public:
    // Takes whatever the framework's window takes: its constructor changed with JUCE 8.0.4.
    template <typename... Arguments>
    explicit OndrelStandaloneWindow (Arguments&&... arguments)
        : juce::StandaloneFilterWindow (std::forward<Arguments> (arguments)...)
    {
    }

    // What the About box says: name, version and what the instrument is.
    static juce::String aboutText();

private:
    // Replaces the framework's handler of its Options button, which builds its menu in place.
    void buttonClicked (juce::Button* button) override;
};
