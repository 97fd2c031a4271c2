/*
 * Edits the steps of one bass pattern. Each step gets a note label, octave buttons, a vertical
 * note slider and gate, accent and slide buttons. Every edit goes through EditHistory into stepAt.
 * The widgets are then set back without notifications so that no second undo step or preview
 * follows. A press on a flag button opens an undo gesture, continueFlagStroke paints the same
 * values along that row, and endFlagStroke closes the gesture. A 30 Hz timer repaints only when
 * the playhead step, or whether the shown pattern is the one playing, changes.
 */
#include "ui/SequencerPanel.h"

#include "ui/Fonts.h"
#include "ui/Palette.h"
#include "ui/StepGridPainting.h"
#include "sequencer/NoteName.h"

#include <algorithm>

namespace
{
// Each flag button shares Palette::stepOff as its off colour, so an off step looks the same in all
// three rows; only the on colour differs.
void setUpStepButton (StepButton& button, const juce::String& text, juce::Colour onColour, const juce::String& tip)
{
    button.setButtonText (text);
    button.setTooltip (tip);
    button.setColour (juce::TextButton::buttonOnColourId, onColour);
    button.setColour (juce::TextButton::buttonColourId, Palette::stepOff);
}

// Twelve semitones over 96 pixels of drag: a note is a deliberate move, not a click. The slider spans every note,
// so a drag goes on across octaves.
constexpr int pixelsPerSemitone = 8;
} // namespace

// Each step's callbacks capture its index i by value, so every widget edits its own step.
SequencerPanel::SequencerPanel (SequencerClock& clockToFollow, PatternBank& bankToEdit)
    : clock (clockToFollow), bank (bankToEdit)
{
    for (auto* caption : { &noteLabel, &gateLabel, &accentLabel, &slideLabel })
    {
        StepGridPainting::styleRowCaption (*caption);
        addAndMakeVisible (*caption);
    }
    noteLabel.setText ("NOTE", juce::dontSendNotification);
    gateLabel.setText ("GATE", juce::dontSendNotification);
    accentLabel.setText ("ACCENT", juce::dontSendNotification);
    slideLabel.setText ("SLIDE", juce::dontSendNotification);

    for (int i = 0; i < numSteps; ++i)
    {
        auto& label = stepLabels[(size_t) i];
        label.setFont (makeFont (smallestTextHeight, true));
        label.setJustificationType (juce::Justification::centred);
        label.setColour (juce::Label::textColourId, Palette::synthAccent);
        // Opens the editor on a double-click only; the third argument false means leaving the
        // editor keeps the typed text, which then reaches typeNote through onTextChange.
        label.setEditable (false, true, false);
        label.setTooltip ("The note as it sounds (with the pattern's transpose). Double-click to type one, e.g. A#2 or Bb1");
        label.onEditorShow = [this, i]
        {
            selectStep (i);
            // Four characters from note letters, sharp, minus, digits and space cover names such
            // as A#-1 or Bb1.
            if (auto* editor = stepLabels[(size_t) i].getCurrentTextEditor())
                editor->setInputRestrictions (4, "ABCDEFGabcdefg#-0123456789 ");
        };
        label.onTextChange = [this, i] { typeNote (i, stepLabels[(size_t) i].getText()); };
        addAndMakeVisible (label);

        auto& up = octaveUpButtons[(size_t) i];
        up.setButtonText ("+");
        up.setTooltip ("Octave up");
        up.onClick = [this, i] { shiftOctave (i, 12); };
        addAndMakeVisible (up);

        auto& down = octaveDownButtons[(size_t) i];
        down.setButtonText ("-");
        down.setTooltip ("Octave down");
        down.onClick = [this, i] { shiftOctave (i, -12); };
        addAndMakeVisible (down);

        auto& slider = noteSliders[(size_t) i];
        slider.setSliderStyle (juce::Slider::LinearVertical);
        slider.setRange (0.0, 127.0, 1.0);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider.setSliderSnapsToMousePosition (false);
        // The sensitivity is the drag length for the whole range: 127 * 8 = 1016 pixels, so one
        // semitone is 8 pixels and an octave is 96.
        slider.setMouseDragSensitivity (127 * pixelsPerSemitone);
        slider.setTooltip ("Drag up or down to pick the note; mouse wheel or Up/Down keys: one semitone, "
                           "Shift+Up/Down: an octave");
        // Every value change during the drag falls inside this gesture, so the whole drag becomes
        // one "Bass note" undo step; onDragEnd closes it.
        slider.onDragStart = [this, i]
        {
            selectStep (i);
            EditHistory::beginGestureIn (history, "Bass note");
        };
        slider.onDragEnd = [this] { EditHistory::endGestureIn (history); };
        // Other code sets the slider with dontSendNotification, so this handler runs only for the
        // user's own moves.
        slider.onValueChange = [this, i]
        {
            EditHistory::performIn (history, "Bass note", [this, i]
            { stepAt (i).note = juce::jlimit (0, 127, (int) noteSliders[(size_t) i].getValue()); });
            updateStepLabel (i);
            previewStep (i);
        };
        // Going through nudgeNote lets a run of notches on one step merge into a single undo step.
        slider.onWheelNotches = [this, i] (int notches, bool) { nudgeNote (i, notches); };
        addAndMakeVisible (slider);

        // One entry per flag row (button, row, text, on colour, tooltip), so a single loop sets up
        // all three; the gate button shows the step's number counted from 1.
        const std::tuple<StepButton&, FlagRow, juce::String, juce::Colour, const char*> flagButtons[] {
            { gateButtons[(size_t) i], gateRow, juce::String (i + 1), Palette::stepOn, "Click: note on/off" },
            { accentButtons[(size_t) i], accentRow, "A", Palette::drumAccent, "Click: accent on/off" },
            { slideButtons[(size_t) i], slideRow, "S", Palette::synthAccent.darker (0.3f),
              "Click: slide into the next step on/off" },
        };
        for (auto& [button, row, text, colour, tip] : flagButtons)
        {
            setUpStepButton (button, text, colour,
                             juce::String (tip) + "   Right-click / shift-click: accent   Drag along the row: paint");
            // The cell tells continueFlagStroke which step and row a button under the mouse
            // belongs to.
            button.cell = { i, row };
            // The row is copied into r because a C++17 lambda cannot capture a structured binding,
            // and the array ends with this iteration.
            button.onStep = [this, r = row, i] (bool accentGesture) { pressFlag (r, i, accentGesture); };
            button.onStrokeMove = [this] (const juce::MouseEvent& e) { continueFlagStroke (e); };
            button.onStrokeEnd = [this] { endFlagStroke(); };
            addAndMakeVisible (button);
        }
    }

    refresh();
    startTimerHz (30);
}

SequencerPanel::~SequencerPanel()
{
    stopTimer();
}

// There is no bounds check; callers keep step within 0 to numSteps - 1.
SynthStep& SequencerPanel::stepAt (int step) noexcept
{
    return pattern().steps[(size_t) step];
}

void SequencerPanel::refresh()
{
    // The length is read once, so every step is dimmed against the same value. For example, with a
    // length of 12, every step from index 12 on is drawn at stepsPastTheLengthAlpha.
    const auto length = pattern().length.load();

    for (int i = 0; i < numSteps; ++i)
    {
        const auto n = (size_t) i;
        noteSliders[n].setValue (stepAt (i).note, juce::dontSendNotification);
        updateFlagButtons (i);
        updateStepLabel (i);

        const auto alpha = i < length ? 1.0f : StepGridPainting::stepsPastTheLengthAlpha;
        for (juce::Component* c : std::initializer_list<juce::Component*> { &stepLabels[n], &octaveUpButtons[n],
                                                                            &octaveDownButtons[n], &noteSliders[n],
                                                                            &gateButtons[n], &accentButtons[n],
                                                                            &slideButtons[n] })
            c->setAlpha (alpha);
    }

    repaint();
}

void SequencerPanel::showPattern (int number)
{
    // Out-of-range numbers are clamped: -1 shows pattern 0, and numPatterns shows the last
    // pattern.
    patternNumber = juce::jlimit (0, PatternBank::numPatterns - 1, number);
    refresh();
}

bool SequencerPanel::isShownPatternPlaying() const noexcept
{
    // Without a song player, the shown pattern always counts as playing.
    return songPlayer == nullptr || songPlayer->getPlayingPattern() == patternNumber;
}

// Only the flags are cleared; each step keeps its note.
void SequencerPanel::clearPattern()
{
    for (auto& step : pattern().steps)
    {
        step.gate = false;
        step.accent = false;
        step.slide = false;
    }
    refresh();
}

// A shift that would leave the MIDI range does nothing.
void SequencerPanel::shiftOctave (int step, int semitones)
{
    selectStep (step);
    // Unlike nudgeNote, the note is not clamped here: 120 + 12 = 132 leaves the note at 120.
    const int note = stepAt (step).note + semitones;
    if (note < 0 || note > 127)
        return;

    EditHistory::performIn (history, "Octave", [this, step, note] { stepAt (step).note = note; });
    // Setting the slider without notification keeps onValueChange from recording a second undo
    // step.
    noteSliders[(size_t) step].setValue (note, juce::dontSendNotification);
    updateStepLabel (step);
    previewStep (step);
}

void SequencerPanel::nudgeNote (int step, int semitones)
{
    if (step < 0 || step >= numSteps)
        return;

    selectStep (step);
    // At a range end the nudge does nothing: 127 + 1 clamps to 127, which equals the stored note,
    // so the method returns.
    const int note = juce::jlimit (0, 127, stepAt (step).note + semitones);
    if (note == stepAt (step).note)
        return;

    // Nudges of one note in a row are one undo step.
    EditHistory::performIn (history, "Bass note", [this, step, note] { stepAt (step).note = note; },
                            "nudge " + juce::String (step));
    noteSliders[(size_t) step].setValue (note, juce::dontSendNotification);
    updateStepLabel (step);
    previewStep (step);
}

void SequencerPanel::selectStep (int step)
{
    // Only a change repaints, since the selection ring is drawn in paintOverChildren.
    step = juce::jlimit (0, numSteps - 1, step);
    if (step != selectedStep)
    {
        selectedStep = step;
        repaint();
    }
}

void SequencerPanel::nudgeSelectedNote (int semitones)
{
    // With no selection (-1), the nudge goes to step 0.
    nudgeNote (juce::jmax (0, selectedStep), semitones);
}

void SequencerPanel::moveSelection (int steps)
{
    // Adding numSteps keeps the operand of % non-negative, so with 16 steps, 15 + 1 wraps to 0 and
    // 0 - 1 wraps to 15.
    selectStep (selectedStep < 0 ? 0 : (selectedStep + steps + numSteps) % numSteps);
}

void SequencerPanel::pressFlag (FlagRow row, int step, bool accentGesture)
{
    // A stroke still open is ended first, so its gesture closes before the new one begins.
    if (stroke.open)
        endFlagStroke();
    EditHistory::beginGestureIn (history, "Bass steps");
    selectStep (step);

    auto& s = stepAt (step);
    // Remembered so that only a step that starts sounding is previewed.
    const bool wasGated = s.gate;
    // Resetting the stroke also clears the touched steps of the previous stroke.
    stroke = {};
    stroke.open = true;
    stroke.row = row;

    if (accentGesture)
    {
        // As on the drum grid: the step always ends up playing, flipping between accented and plain.
        const bool accented = s.gate && s.accent;
        // A plain step, or one with accent but no gate, becomes accented; a gated, accented step
        // becomes plain but stays on.
        s.accent = ! accented;
        s.gate = true;
        // An accent gesture paints both gate and accent along the row, whichever row it started
        // in.
        stroke.setsGate = stroke.setsAccent = true;
        stroke.gate = true;
        stroke.accent = s.accent;
    }
    else if (row == gateRow)
    {
        s.gate = ! s.gate;
        stroke.setsGate = true;
        stroke.gate = s.gate;
    }
    else if (row == accentRow)
    {
        s.accent = ! s.accent;
        stroke.setsAccent = true;
        stroke.accent = s.accent;
    }
    else
    {
        s.slide = ! s.slide;
        stroke.setsSlide = true;
        stroke.slide = s.slide;
    }

    // Marking the pressed step keeps a drag that returns to it from painting it again.
    stroke.touched[(size_t) step] = true;
    updateFlagButtons (step);
    if (s.gate && ! wasGated)
        previewStep (step);
}

void SequencerPanel::continueFlagStroke (const juce::MouseEvent& e)
{
    if (! stroke.open)
        return;

    // Anything under the mouse that is not one of this panel's step buttons in the stroke's row is
    // ignored, so a stroke stays in its row.
    auto* crossed = dynamic_cast<StepButton*> (getComponentAt (e.getEventRelativeTo (this).getPosition()));
    if (crossed == nullptr || crossed->getParentComponent() != this || crossed->cell.y != stroke.row)
        return;

    const auto step = crossed->cell.x;
    // Each step is painted at most once per stroke.
    if (stroke.touched[(size_t) step])
        return;
    stroke.touched[(size_t) step] = true;

    auto& s = stepAt (step);
    // Only the flags the press set are copied; a slide stroke, for example, leaves gate and accent
    // untouched.
    if (stroke.setsGate)
        s.gate = stroke.gate;
    if (stroke.setsAccent)
        s.accent = stroke.accent;
    if (stroke.setsSlide)
        s.slide = stroke.slide;
    updateFlagButtons (step);
}

void SequencerPanel::endFlagStroke()
{
    if (! stroke.open)
        return;

    // The stroke is closed before its gesture ends, so a second call returns at once.
    stroke.open = false;
    EditHistory::endGestureIn (history);
}

void SequencerPanel::previewStep (int step)
{
    if (! onNotePreview)
        return;

    const auto& shown = pattern();
    const auto& s = shown.steps[(size_t) step];
    // The preview plays the sounding note (transpose plus step note, clamped to 0 to 127) with the
    // step's accent.
    onNotePreview (juce::jlimit (0, 127, shown.transpose + s.note), s.accent);
}

int SequencerPanel::soundingNote (int step) noexcept
{
    return juce::jlimit (0, 127, pattern().transpose + stepAt (step).note);
}

void SequencerPanel::typeNote (int step, const juce::String& text)
{
    // Typed as it sounds, like the label shows it; text that names no note leaves the step as it was.
    const auto typed = NoteName::parse (text.toStdString(), soundingNote (step));
    // Typed text is the sounding note, so the transpose is taken off before storing: 48 typed with
    // a transpose of 12 stores 36.
    const int note = typed ? juce::jlimit (0, 127, *typed - (int) pattern().transpose) : (int) stepAt (step).note;
    if (note != stepAt (step).note)
    {
        EditHistory::performIn (history, "Bass note", [this, step, note] { stepAt (step).note = note; });
        noteSliders[(size_t) step].setValue (note, juce::dontSendNotification);
        previewStep (step);
    }
    // Always rewritten, so text that names no note, or is typed out of range, reverts to the
    // step's note name.
    updateStepLabel (step);
}

void SequencerPanel::updateStepLabel (int step)
{
    stepLabels[(size_t) step].setText (NoteName::of (soundingNote (step)), juce::dontSendNotification);
}

void SequencerPanel::updateFlagButtons (int step)
{
    const auto& s = stepAt (step);
    gateButtons[(size_t) step].setToggleState (s.gate, juce::dontSendNotification);
    accentButtons[(size_t) step].setToggleState (s.accent, juce::dontSendNotification);
    slideButtons[(size_t) step].setToggleState (s.slide, juce::dontSendNotification);
}

int SequencerPanel::getCell() const noexcept
{
    // Leaves 100 pixels for the captions and group gaps, splits the rest over 16 cells, and keeps
    // at least 8: a width of 580 gives 480 / 16 = 30.
    return juce::jmax (8, (getWidth() - 100) / 16);
}

void SequencerPanel::paint (juce::Graphics& g)
{
    StepGridPainting::paintGroupBoxes (g, getCell(), getHeight());
}

void SequencerPanel::paintOverChildren (juce::Graphics& g)
{
    // The step the arrow keys move: a thin ring round its note name.
    if (selectedStep >= 0)
    {
        g.setColour (Palette::synthAccent.withAlpha (0.7f));
        g.drawRoundedRectangle (stepLabels[(size_t) selectedStep].getBounds().toFloat().reduced (1.5f, 0.5f), 3.0f, 1.0f);
    }

    // A negative step means no playhead to draw.
    const auto s = StepGridPainting::playheadStep (clock, songPlayer, pattern().length);
    if (s < 0)
        return;

    StepGridPainting::paintPlayheadFrame (g, s, getCell(), getHeight(), isShownPatternPlaying());
}

void SequencerPanel::resized()
{
    const auto cell = getCell();
    // Steps sit in groups of four with a 12-pixel gap: with a cell of 30, each group starts 132
    // pixels after the previous one.
    const auto groupStride = 4 * cell + 12;
    const auto half = cell / 2;
    // The flag rows and captions take 98 pixels below the sliders: a height of 260 gives sliders
    // 162 high, and the gate row starts at 194.
    const auto noteHeight = juce::jmax (30, getHeight() - 98);
    const auto rowY = noteHeight + 32;

    noteLabel.setBounds (0, 0, 50, noteHeight + 30);
    gateLabel.setBounds (0, rowY, 50, 20);
    accentLabel.setBounds (0, rowY + 22, 50, 20);
    slideLabel.setBounds (0, rowY + 44, 50, 20);

    for (int i = 0; i < numSteps; ++i)
    {
        // With a cell of 30, step 5 is the second of the second group: 30 * 1 + 132 * 1 = 162.
        const auto gx = cell * (i % 4) + groupStride * (i / 4);
        const auto n = (size_t) i;

        stepLabels[n].setBounds (gx + 56, 0, cell, 14);
        octaveDownButtons[n].setBounds (gx + 58, 14, half - 2, 16);
        octaveUpButtons[n].setBounds (gx + 56 + half, 14, cell - half - 2, 16);
        noteSliders[n].setBounds (gx + 59, 30, cell - 6, noteHeight);
        gateButtons[n].setBounds (gx + 58, rowY, cell - 4, 20);
        accentButtons[n].setBounds (gx + 58, rowY + 22, cell - 4, 20);
        slideButtons[n].setBounds (gx + 58, rowY + 44, cell - 4, 20);
    }
}

void SequencerPanel::timerCallback()
{
    const auto s = StepGridPainting::playheadStep (clock, songPlayer, pattern().length);
    const auto playingHere = isShownPatternPlaying();
    // Comparing with the last values keeps the 30 Hz timer from repainting on every tick.
    if (s != lastStep || playingHere != lastPlayingHere)
    {
        lastStep = s;
        lastPlayingHere = playingHere;
        repaint();
    }
}
