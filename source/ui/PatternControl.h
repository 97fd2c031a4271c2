#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The PATTERN control of the transport bar: the number of the pattern being edited with the name the user gave it
// under it (a click opens all 64 patterns and the song) and the SONG switch. A pattern or mode that waits for the next bar line shows in the playhead's yellow.
// When the host-sync readout needs the room on its left, only the name stays, at the right end.
class PatternControl : public juce::Component
{
public:
    PatternControl();

    std::function<void()> onOpen;
    std::function<void()> onToggleMode;

    // What to show: the selected pattern's number ("A2") and the user's name for it (empty for none), whether a choice
    // waits for the bar line, the mode asked for, and whether the patterns view is open.
    void show (const juce::String& number, const juce::String& userName, bool pending, bool songMode, bool songPending,
               bool browserOpen);

    void setCompact (bool shouldBeCompact);
    bool isCompact() const noexcept { return compact; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Shows its text (the number) alone, or over the name in smaller letters.
    struct PatternButton : juce::TextButton
    {
        juce::String userName;
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    };

    PatternButton patternButton;
    juce::TextButton songButton { "SONG" };

private:
    bool compact = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatternControl)
};
