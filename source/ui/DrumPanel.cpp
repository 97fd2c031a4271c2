/*
 * Shows one drum pattern of the bank as rows of step buttons, each row with a caption label and a
 * TRIG button, and edits the cells in place inside history gestures. A click opens a stroke and
 * its gesture. Dragging paints the clicked cell's new state into each cell crossed once, and
 * releasing ends the gesture. The wheel changes a step's level, or its roll count with the command
 * key. Each such change is wrapped in its own gesture. A 30 Hz timer repaints only when the
 * playhead step, or whether the shown pattern is the one playing, changes.
 */
#include "ui/DrumPanel.h"

#include "ui/Palette.h"
#include "ui/StepGridPainting.h"

#include <utility>

namespace
{
// These are the captions the labels start with. `refresh` replaces them at once with the name of
// the voice each row plays.
const char* const rowNames[] = { "KICK",   "SNARE",  "CL HAT", "OP HAT", "CLAP",   "LO TOM",
                                 "MID TOM", "HI TOM", "CYMBAL", "RIM",    "COWBELL" };

// There is one name per `DrumInstrument`, indexed by the enum's value. The `static_assert` below
// keeps the count in step with the enum.
const char* const voiceNames[] = { "KICK",    "SNARE",    "CL HAT",    "OP HAT",   "CLAP",    "LO TOM",
                                   "MID TOM", "HI TOM",   "CYMBAL",    "RIM",      "COWBELL", "LO CONGA",
                                   "MID CONGA", "HI CONGA", "MARACAS", "CLAVES" };

constexpr float plainLevel = 0.75f;
constexpr float accentLevel = 1.0f;

const char* const stepTip = "Click: step on/off   Right-click / shift-click: accent   Drag on: paint   "
                           "Wheel: level   Ctrl+wheel: roll of 2 to 4 hits";

// The wheel moves a level along eighths, from an eighth to full.
constexpr int levelSteps = 8;
} // namespace

juce::String DrumPanel::rowName (DrumInstrument voice)
{
    static_assert (std::size (voiceNames) == numDrumInstruments);
    const auto index = static_cast<int> (voice);
    // A value outside the enum's range gives an empty caption rather than indexing outside the
    // table.
    return index >= 0 && index < numDrumInstruments ? voiceNames[index] : "";
}

DrumPanel::DrumPanel (SequencerClock& clockToFollow, PatternBank& bankToEdit,
                      std::function<void (DrumInstrument)> triggerFunction)
    : clock (clockToFollow), bank (bankToEdit), onTrigger (std::move (triggerFunction))
{
    static_assert (std::size (rowNames) == numRows);

    for (int i = 0; i < numRows; ++i)
    {
        auto& label = rowLabels[(size_t) i];
        label.setText (rowNames[i], juce::dontSendNotification);
        StepGridPainting::styleRowCaption (label);
        label.setMinimumHorizontalScale (0.7f);
        label.setTooltip (rowHasOtherVoice (i)
                              ? "Click: this sound's controls   Right-click / shift-click: play the "
                                    + rowName (otherVoiceOfRow (i)).toLowerCase() + " instead, or back"
                              : juce::String ("Click: this sound's controls"));
        // The panel listens to its labels so that a click on a caption reaches `mouseDown` here.
        label.addMouseListener (this, false);
        addAndMakeVisible (label);

        auto& trig = trigButtons[(size_t) i];
        trig.setButtonText ("TRIG");
        trig.setTooltip ("Play this sound");
        trig.setColour (juce::TextButton::buttonColourId, Palette::drumAccent.darker (0.4f));
        // The voice is looked up at click time, so TRIG follows a row's voice switch without being
        // rebuilt.
        trig.onClick = [this, i]
        {
            if (onTrigger)
                onTrigger (voiceOfRowShown (i));
        };
        addAndMakeVisible (trig);

        for (int j = 0; j < numSteps; ++j)
        {
            auto& button = stepButtons[(size_t) i][(size_t) j];

            button.cell = { j, i };
            button.onStep = [this, i, j] (bool accentGesture) { handleStepClick (i, j, accentGesture); };
            button.onStrokeMove = [this] (const juce::MouseEvent& e) { continueStroke (e); };
            button.onStrokeEnd = [this] { endStroke(); };
            button.onWheel = [this, i, j] (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
            {
                // Vertical scrolling wins unless the horizontal delta is larger, and horizontal
                // movement is negated. Only the sign is kept, so any event moves one notch. For
                // example, a deltaY of 0.3 gives +1, and a reversed wheel flips it to -1.
                const auto delta = std::abs (wheel.deltaY) >= std::abs (wheel.deltaX) ? wheel.deltaY : -wheel.deltaX;
                const int notches = (delta > 0.0f) - (delta < 0.0f);
                if (notches == 0)
                    return;
                if (e.mods.isCommandDown())
                    changeRatchet (i, j, wheel.isReversed ? -notches : notches);
                else
                    changeLevel (i, j, wheel.isReversed ? -notches : notches);
            };
            addAndMakeVisible (button);
        }
    }

    // The first refresh sets captions, colours and dimming from the pattern before anything is
    // shown.
    refresh();
    startTimerHz (30);
}

DrumPanel::~DrumPanel()
{
    // The timer is stopped first, so no callback reaches a panel being destroyed.
    stopTimer();
}

DrumStep& DrumPanel::cellAt (int row, int step) noexcept
{
    return pattern().steps[(size_t) row][(size_t) step];
}

void DrumPanel::refresh()
{
    const auto length = pattern().length.load();

    for (int i = 0; i < numRows; ++i)
        updateRowLabel (i);

    for (int i = 0; i < numRows; ++i)
        for (int j = 0; j < numSteps; ++j)
        {
            updateStepButton (i, j);
            // Steps at or beyond the pattern's length stay editable but are dimmed.
            stepButtons[(size_t) i][(size_t) j].setAlpha (j < length ? 1.0f : StepGridPainting::stepsPastTheLengthAlpha);
        }

    repaint();

    // Another pattern or a load may have given the selected row another voice.
    if (onRowSelected)
        onRowSelected (selectedRow);
}

void DrumPanel::showPattern (int number)
{
    // The pattern number is clamped to the bank's range.
    patternNumber = juce::jlimit (0, PatternBank::numPatterns - 1, number);
    refresh();
}

bool DrumPanel::isShownPatternPlaying() const noexcept
{
    // Without a song player, the shown pattern is treated as the playing one.
    return songPlayer == nullptr || songPlayer->getPlayingPattern() == patternNumber;
}

void DrumPanel::handleStepClick (int row, int step, bool accentGesture)
{
    // A stroke whose release never arrived is closed first, so the gesture depth does not keep
    // growing.
    if (stroke.open)
        endStroke();
    // The gesture opened here stays open through the drag, until `endStroke` closes it.
    EditHistory::beginGestureIn (history, "Drum steps");

    auto& cell = cellAt (row, step);

    if (accentGesture)
    {
        // An accent gesture always leaves the step on: it flips between accented and plain.
        const bool accented = cell.active && cell.level > DrumStep::accentThreshold;
        // An accented step becomes plain at 0.75. A plain or off step becomes an accented hit at
        // 1.0.
        cell.level = accented ? plainLevel : accentLevel;
        cell.active = true;
    }
    else
    {
        const bool nowActive = ! cell.active;
        cell.active = nowActive;
        // Switching off keeps the level, so nothing else about the step is lost.
        if (nowActive)
            cell.level = plainLevel;
    }

    updateStepButton (row, step);

    // Resetting the stroke clears every touched mark. It then records the state to paint, and
    // marks the clicked cell as touched so a drag back over it does nothing.
    stroke = {};
    stroke.open = true;
    stroke.active = cell.active;
    stroke.level = cell.level;
    stroke.touched[(size_t) row][(size_t) step] = true;
}

void DrumPanel::continueStroke (const juce::MouseEvent& e)
{
    if (! stroke.open)
        return;

    // This finds the component under the drag position and accepts only this panel's own step
    // buttons.
    auto* crossed = dynamic_cast<StepButton*> (getComponentAt (e.getEventRelativeTo (this).getPosition()));
    if (crossed == nullptr || crossed->getParentComponent() != this)
        return;

    const auto [step, row] = std::pair (crossed->cell.x, crossed->cell.y);
    auto& touched = stroke.touched[(size_t) row][(size_t) step];
    // Each cell is painted at most once per stroke, so sweeping back and forth does not toggle it
    // again.
    if (touched)
        return;
    touched = true;

    auto& cell = cellAt (row, step);
    cell.active = stroke.active;
    // Painting a cell off leaves its level as it was, matching what a click does.
    if (stroke.active)
        cell.level = stroke.level;
    updateStepButton (row, step);
}

void DrumPanel::endStroke()
{
    if (! stroke.open)
        return;

    stroke.open = false;
    // `endStroke` returns early once the stroke is closed, so the gesture is never ended twice.
    EditHistory::endGestureIn (history);
}

DrumInstrument DrumPanel::voiceOfRowShown (int row) const noexcept
{
    return voiceOfRow (row, pattern().playsOtherVoice (row));
}

void DrumPanel::selectRow (int row)
{
    selectedRow = juce::jlimit (0, numRows - 1, row);
    for (int i = 0; i < numRows; ++i)
        updateRowLabel (i);
    if (onRowSelected)
        onRowSelected (selectedRow);
}

void DrumPanel::updateRowLabel (int row)
{
    auto& label = rowLabels[(size_t) row];
    label.setText (rowName (voiceOfRowShown (row)), juce::dontSendNotification);
    label.setColour (juce::Label::textColourId, row == selectedRow ? Palette::drumAccent : Palette::text);
}

void DrumPanel::switchRowVoice (int row)
{
    if (! rowHasOtherVoice (row))
        return;

    // The switch is wrapped in a gesture so that it becomes one undo step, and the view then picks
    // up the new voice.
    EditHistory::beginGestureIn (history, "Drum row voice");
    pattern().setPlaysOtherVoice (row, ! pattern().playsOtherVoice (row));
    EditHistory::endGestureIn (history);
    updateRowLabel (row);
    if (row == selectedRow && onRowSelected)
        onRowSelected (row);
}

void DrumPanel::mouseDown (const juce::MouseEvent& e)
{
    for (int i = 0; i < numRows; ++i)
    {
        if (e.eventComponent != &rowLabels[(size_t) i])
            continue;

        // A right-click or shift-click switches the row's voice and then selects the row. A plain
        // click only selects it.
        if (StepButton::isAccentGesture (e.mods))
            switchRowVoice (i);
        selectRow (i);
        return;
    }
}

void DrumPanel::changeLevel (int row, int step, int notches)
{
    auto& cell = cellAt (row, step);
    if (! cell.active)
        return;

    // Example: a level of 0.75 rounds to 6 eighths, and one notch up gives 7, which is 0.875. The
    // floor of one eighth means the wheel never silences a step, and the ceiling is full level.
    const auto eighths = juce::jlimit (1, levelSteps, juce::roundToInt (cell.level * levelSteps) + notches);
    EditHistory::beginGestureIn (history, "Drum step level");
    cell.level = (float) eighths / levelSteps;
    EditHistory::endGestureIn (history);
    updateStepButton (row, step);
}

void DrumPanel::changeRatchet (int row, int step, int notches)
{
    auto& cell = cellAt (row, step);
    if (! cell.active)
        return;

    EditHistory::beginGestureIn (history, "Drum step roll");
    // The roll count is clamped to 1..`maxRatchet`, so extra notches past either end change
    // nothing.
    cell.ratchet = juce::jlimit (1, DrumStep::maxRatchet, cell.ratchet.load() + notches);
    EditHistory::endGestureIn (history);
    updateStepButton (row, step);
}

void DrumPanel::updateStepButton (int row, int step)
{
    const auto& cell = cellAt (row, step);
    auto& button = stepButtons[(size_t) row][(size_t) step];

    // The first step of each beat is a shade lighter, so the bar reads in fours.
    const auto offColour = step % 4 == 0 ? Palette::stepOff.brighter (0.25f) : Palette::stepOff;

    // Accents glow orange, plain hits green; quieter hits than plain ones fade toward the off colour.
    const float level = cell.level;
    auto onColour = level > DrumStep::accentThreshold ? Palette::drumAccent : Palette::stepOn;
    // Below plain level, the colour blends from the off colour toward the on colour. For example,
    // a level of 0.375 gives 0.25 + 0.75 × 0.5 = 0.625 of the way.
    if (level < plainLevel)
        onColour = Palette::stepOff.interpolatedWith (Palette::stepOn, 0.25f + 0.75f * juce::jmax (0.0f, level) / plainLevel);

    const auto ratchet = cell.ratchet.load();
    // A step with a single hit shows no text. A roll shows its count, such as "x3".
    button.setButtonText (ratchet > 1 ? "x" + juce::String (ratchet) : juce::String());

    // The shade is only a hint of the level: the tooltip says it, with the step's tune and decay (STEPS sets them).
    const float tuning = cell.tuning;
    const auto values = "Level " + juce::String (juce::roundToInt (level * 100.0f)) + "   Tune "
                        + (tuning > 0.04f ? "+" : "") + juce::String (tuning, 1) + "   Decay "
                        + juce::String (juce::roundToInt ((float) cell.decay * 100.0f)) + "\n";
    button.setTooltip ((cell.active ? values : juce::String()) + stepTip);

    button.setColour (juce::TextButton::buttonOnColourId, onColour);
    button.setColour (juce::TextButton::buttonColourId, offColour);
    button.setToggleState (cell.active, juce::dontSendNotification);
    button.repaint();
}

int DrumPanel::getCell() const noexcept
{
    // 150 pixels are kept for the labels, gaps and TRIG, and the remaining width is split over 16
    // steps, with at least 8 each. A width of 790 gives 40.
    return juce::jmax (8, (getWidth() - 150) / 16);
}

int DrumPanel::getRowHeight() const noexcept
{
    // Rows are never shorter than 12 pixels. A short panel lets them run past its bottom rather
    // than shrink further.
    return juce::jmax (12, getHeight() / numRows);
}

void DrumPanel::paint (juce::Graphics& g)
{
    StepGridPainting::paintGroupBoxes (g, getCell(), numRows * getRowHeight());
}

void DrumPanel::paintOverChildren (juce::Graphics& g)
{
    const auto s = StepGridPainting::playheadStep (clock, songPlayer, pattern().length);
    if (s < 0)
        return;

    StepGridPainting::paintPlayheadFrame (g, s, getCell(), numRows * getRowHeight(), isShownPatternPlaying());
}

void DrumPanel::resized()
{
    const auto cell = getCell();
    // Each group of four steps is four cells plus a 12-pixel gap, with step 0 starting at x 58,
    // just after the 50-pixel label. With cells of 40, step 5 sits at 40 + 172 + 58 = 270. The
    // last step ends 12 pixels before `trigX`.
    const auto groupStride = 4 * cell + 12;
    const auto rowHeight = getRowHeight();
    const auto trigX = 16 * cell + 102;

    for (int i = 0; i < numRows; ++i)
    {
        rowLabels[(size_t) i].setBounds (0, rowHeight * i, 50, rowHeight);
        trigButtons[(size_t) i].setBounds (trigX, rowHeight * i + 1, 44, rowHeight - 2);

        for (int j = 0; j < numSteps; ++j)
            stepButtons[(size_t) i][(size_t) j].setBounds (cell * (j % 4) + groupStride * (j / 4) + 58,
                                                          rowHeight * i + 1, cell - 4, rowHeight - 2);
    }
}

void DrumPanel::timerCallback()
{
    const auto s = StepGridPainting::playheadStep (clock, songPlayer, pattern().length);
    const auto playingHere = isShownPatternPlaying();
    // The panel repaints only when the playhead moves to another step or the pattern starts or
    // stops being the one played. The other timer ticks cost nothing.
    if (s != lastStep || playingHere != lastPlayingHere)
    {
        lastStep = s;
        lastPlayingHere = playingHere;
        repaint();
    }
}
