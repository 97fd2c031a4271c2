#pragma once

#include "sequencer/PatternBank.h"
#include "sequencer/SequencerClock.h"
#include "sequencer/SongPlayer.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Shared by the synth sequencer and the drum grid: both lay their sixteen steps out in four groups of four cells,
// starting 53 px in, so the group boxes and the playing-step frame are drawn the same way.
namespace StepGridPainting
{
inline int groupStride (int cell) noexcept { return 4 * cell + 12; }

// The row names left of either grid.
inline void styleRowCaption (juce::Label& label)
{
    label.setFont (makeFont (smallestTextHeight, false));
    label.setJustificationType (juce::Justification::centredRight);
    label.setColour (juce::Label::textColourId, Palette::text);
}

inline void paintGroupBoxes (juce::Graphics& g, int cell, int height)
{
    g.setColour (Palette::panel);
    for (int k = 0; k < 4; ++k)
        g.fillRoundedRectangle ((float) (53 + k * groupStride (cell)), 0.0f, (float) juce::jmax (0, 4 * cell + 6),
                                (float) juce::jmax (0, height), 4.0f);
}

// A pattern that is shown but not playing (a switch waits for the bar line, or the song plays another one) gets a
// faint outline where it would be, so the bar's progress stays visible.
inline void paintPlayheadFrame (juce::Graphics& g, int step, int cell, int height, bool playing = true)
{
    const juce::Rectangle<float> frame ((float) (cell * (step % 4) + groupStride (cell) * (step / 4)) + 56.5f, 0.5f,
                                        (float) juce::jmax (0, cell - 1), (float) juce::jmax (0, height - 1));

    if (! playing)
    {
        g.setColour (Palette::playhead.withAlpha (0.3f));
        g.drawRoundedRectangle (frame, 3.0f, 1.0f);
        return;
    }

    g.setColour (Palette::playhead.withAlpha (0.12f));
    g.fillRoundedRectangle (frame, 3.0f);
    g.setColour (Palette::playhead.withAlpha (0.8f));
    g.drawRoundedRectangle (frame, 3.0f, 1.5f);
}

// Steps past a pattern's length never play; they stay editable but fade back.
inline constexpr float stepsPastTheLengthAlpha = 0.3f;

// Where the playhead of a pattern of the given length stands while the clock plays: the step that actually plays,
// counted from the bar line where the playing pattern came in, as the players count it. -1 while stopped.
inline int playheadStep (const SequencerClock& clock, const SongPlayer* player, int length) noexcept
{
    if (clock.getCurrentStep() < 0)
        return -1;
    const auto step = clock.getCurrentGlobalStep();
    return player != nullptr ? player->playingStepInPattern (step, length, 16) : PatternBank::stepInPattern (step, length, 16);
}
} // namespace StepGridPainting
