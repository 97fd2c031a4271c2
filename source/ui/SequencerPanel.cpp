#include "ui/SequencerPanel.h"

#include "ui/Fonts.h"
#include "ui/Palette.h"
#include "ui/StepGridPainting.h"

#include <algorithm>

namespace
{
const char* const noteNames[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

// MIDI 60 reads C4, so note 0 is C-1 and 127 is G9.
juce::String noteName (int note)
{
    note = juce::jlimit (0, 127, note);
    return juce::String (noteNames[note % 12]) + juce::String (note / 12 - 1);
}

void setUpStepButton (StepButton& button, const juce::String& text, juce::Colour onColour, const juce::String& tip)
{
    button.setButtonText (text);
    button.setTooltip (tip);
    button.setColour (juce::TextButton::buttonOnColourId, onColour);
    button.setColour (juce::TextButton::buttonColourId, Palette::stepOff);
}

// Twelve semitones over 96 pixels of drag: a note is a deliberate move, not a click.
constexpr int pitchDragPixels = 96;
} // namespace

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
        label.setFont (makeFont (10.0f, true));
        label.setJustificationType (juce::Justification::centred);
        label.setColour (juce::Label::textColourId, Palette::synthAccent);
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
        slider.setRange (0.0, 11.0, 1.0);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider.setSliderSnapsToMousePosition (false);
        slider.setMouseDragSensitivity (pitchDragPixels);
        slider.setTooltip ("Drag up or down to pick the note; mouse wheel or Up/Down keys: one semitone, "
                           "Shift+Up/Down: an octave");
        slider.onDragStart = [this, i]
        {
            selectStep (i);
            EditHistory::beginGestureIn (history, "Bass note");
        };
        slider.onDragEnd = [this] { EditHistory::endGestureIn (history); };
        slider.onValueChange = [this, i]
        {
            // The slider picks the pitch class; the octave stays where the buttons put it.
            EditHistory::performIn (history, "Bass note", [this, i]
            {
                auto& step = stepAt (i);
                const auto pitchClass = (int) noteSliders[(size_t) i].getValue();
                step.note = juce::jlimit (0, 127, pitchClass + (step.note / 12) * 12);
            });
            updateStepLabel (i);
            previewStep (i);
        };
        slider.onWheelNotches = [this, i] (int notches, bool) { nudgeNote (i, notches); };
        addAndMakeVisible (slider);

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
            button.cell = { i, row };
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

SynthStep& SequencerPanel::stepAt (int step) noexcept
{
    return pattern().steps[(size_t) step];
}

void SequencerPanel::refresh()
{
    const auto length = pattern().length.load();

    for (int i = 0; i < numSteps; ++i)
    {
        const auto n = (size_t) i;
        noteSliders[n].setValue (stepAt (i).note % 12, juce::dontSendNotification);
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
    patternNumber = juce::jlimit (0, PatternBank::numPatterns - 1, number);
    refresh();
}

bool SequencerPanel::isShownPatternPlaying() const noexcept
{
    return songPlayer == nullptr || songPlayer->getPlayingPattern() == patternNumber;
}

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
    const int note = stepAt (step).note + semitones;
    if (note < 0 || note > 127)
        return;

    EditHistory::performIn (history, "Octave", [this, step, note] { stepAt (step).note = note; });
    updateStepLabel (step);
    previewStep (step);
}

void SequencerPanel::nudgeNote (int step, int semitones)
{
    if (step < 0 || step >= numSteps)
        return;

    selectStep (step);
    const int note = juce::jlimit (0, 127, stepAt (step).note + semitones);
    if (note == stepAt (step).note)
        return;

    // Nudges of one note in a row are one undo step.
    EditHistory::performIn (history, "Bass note", [this, step, note] { stepAt (step).note = note; },
                            "nudge " + juce::String (step));
    noteSliders[(size_t) step].setValue (note % 12, juce::dontSendNotification);
    updateStepLabel (step);
    previewStep (step);
}

void SequencerPanel::selectStep (int step)
{
    step = juce::jlimit (0, numSteps - 1, step);
    if (step != selectedStep)
    {
        selectedStep = step;
        repaint();
    }
}

void SequencerPanel::nudgeSelectedNote (int semitones)
{
    nudgeNote (juce::jmax (0, selectedStep), semitones);
}

void SequencerPanel::moveSelection (int steps)
{
    selectStep (selectedStep < 0 ? 0 : (selectedStep + steps + numSteps) % numSteps);
}

void SequencerPanel::pressFlag (FlagRow row, int step, bool accentGesture)
{
    if (stroke.open)
        endFlagStroke();
    EditHistory::beginGestureIn (history, "Bass steps");
    selectStep (step);

    auto& s = stepAt (step);
    const bool wasGated = s.gate;
    stroke = {};
    stroke.open = true;
    stroke.row = row;

    if (accentGesture)
    {
        // As on the drum grid: the step always ends up playing, flipping between accented and plain.
        const bool accented = s.gate && s.accent;
        s.accent = ! accented;
        s.gate = true;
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

    stroke.touched[(size_t) step] = true;
    updateFlagButtons (step);
    if (s.gate && ! wasGated)
        previewStep (step);
}

void SequencerPanel::continueFlagStroke (const juce::MouseEvent& e)
{
    if (! stroke.open)
        return;

    auto* crossed = dynamic_cast<StepButton*> (getComponentAt (e.getEventRelativeTo (this).getPosition()));
    if (crossed == nullptr || crossed->getParentComponent() != this || crossed->cell.y != stroke.row)
        return;

    const auto step = crossed->cell.x;
    if (stroke.touched[(size_t) step])
        return;
    stroke.touched[(size_t) step] = true;

    auto& s = stepAt (step);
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

    stroke.open = false;
    EditHistory::endGestureIn (history);
}

void SequencerPanel::previewStep (int step)
{
    if (! onNotePreview)
        return;

    const auto& shown = pattern();
    const auto& s = shown.steps[(size_t) step];
    onNotePreview (juce::jlimit (0, 127, shown.transpose + s.note), s.accent);
}

void SequencerPanel::updateStepLabel (int step)
{
    stepLabels[(size_t) step].setText (noteName (stepAt (step).note), juce::dontSendNotification);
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

    const auto s = StepGridPainting::playheadStep (clock, songPlayer, pattern().length);
    if (s < 0)
        return;

    StepGridPainting::paintPlayheadFrame (g, s, getCell(), getHeight(), isShownPatternPlaying());
}

void SequencerPanel::resized()
{
    const auto cell = getCell();
    const auto groupStride = 4 * cell + 12;
    const auto half = cell / 2;
    const auto noteHeight = juce::jmax (30, getHeight() - 98);
    const auto rowY = noteHeight + 32;

    noteLabel.setBounds (0, 0, 50, noteHeight + 30);
    gateLabel.setBounds (0, rowY, 50, 20);
    accentLabel.setBounds (0, rowY + 22, 50, 20);
    slideLabel.setBounds (0, rowY + 44, 50, 20);

    for (int i = 0; i < numSteps; ++i)
    {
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
    if (s != lastStep || playingHere != lastPlayingHere)
    {
        lastStep = s;
        lastPlayingHere = playingHere;
        repaint();
    }
}
