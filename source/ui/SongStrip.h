#pragma once

#include "sequencer/SongPlayer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

// The song as a row of bars, each with its number, its pattern's number and name; the bar that plays is framed in
// the playhead's yellow, the bars selected are lit and the loop range is marked along the top. A click puts the edit
// cursor on a bar and selects it alone; Shift+click or a drag selects the bars from the anchor to there. Wider than
// its viewport once the song is long.
class SongStrip : public juce::Component
{
public:
    static constexpr int barWidth = 40;

    std::function<void (int bar)> onBarClicked;

    // Repaints and resizes only when something changed; the cursor is clamped into the song.
    void setState (const std::vector<int>& bars, int cursor, int playingBar);

    // The names shown under each bar's pattern (one per bar, empty for none) and the loop range.
    void setArrangement (const std::vector<juce::String>& barNames, SongPlayer::Loop loop);

    // The other end of the selection from the cursor; clamped into the song.
    void setAnchor (int bar);
    int getAnchor() const noexcept { return anchor; }

    // The first selected bar and how many there are.
    int getSelectionStart() const noexcept { return std::min (anchor, cursor); }
    int getSelectionLength() const noexcept { return std::abs (anchor - cursor) + 1; }

    int getCursor() const noexcept { return cursor; }
    int getPlayingBar() const noexcept { return playingBar; }
    int getNumBars() const noexcept { return (int) bars.size(); }
    juce::Rectangle<int> barBounds (int bar) const noexcept { return { bar * barWidth, 0, barWidth, getHeight() }; }

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;

private:
    int barAt (int x) const noexcept;

    std::vector<int> bars { 0 };
    std::vector<juce::String> names;
    SongPlayer::Loop loop;
    int cursor = 0;
    int anchor = 0;
    int playingBar = -1;
};
