#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// The song as a row of bars, each with its number and its pattern's name; the bar that plays is framed in the
// playhead's yellow and the bar being edited is lit. A click puts the edit cursor on a bar. Wider than its viewport
// once the song is long.
class SongStrip : public juce::Component
{
public:
    static constexpr int barWidth = 40;

    std::function<void (int bar)> onBarClicked;

    // Repaints and resizes only when something changed; the cursor is clamped into the song.
    void setState (const std::vector<int>& bars, int cursor, int playingBar);

    int getCursor() const noexcept { return cursor; }
    int getPlayingBar() const noexcept { return playingBar; }
    int getNumBars() const noexcept { return (int) bars.size(); }
    juce::Rectangle<int> barBounds (int bar) const noexcept { return { bar * barWidth, 0, barWidth, getHeight() }; }

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;

private:
    std::vector<int> bars { 0 };
    int cursor = 0;
    int playingBar = -1;
};
