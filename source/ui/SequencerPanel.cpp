#include "ui/SequencerPanel.h"

#include "ui/Fonts.h"
#include "ui/Palette.h"
#include "ui/StepGridPainting.h"

namespace
{
const char* const noteNames[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

// MIDI 60 reads C4, so note 0 is C-1 and 127 is G9.
juce::String noteName (int note)
{
    note = juce::jlimit (0, 127, note);
    return juce::String (noteNames[note % 12]) + juce::String (note / 12 - 1);
}

void setUpStepButton (juce::TextButton& button, const juce::String& text, juce::Colour onColour)
{
    button.setButtonText (text);
    button.setClickingTogglesState (true);
    button.setColour (juce::TextButton::buttonOnColourId, onColour);
    button.setColour (juce::TextButton::buttonColourId, Palette::stepOff);
}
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
        slider.onValueChange = [this, i]
        {
            // The slider picks the pitch class; the octave stays where the buttons put it.
            auto& step = stepAt (i);
            const auto pitchClass = (int) noteSliders[(size_t) i].getValue();
            step.note = juce::jlimit (0, 127, pitchClass + (step.note / 12) * 12);
            updateStepLabel (i);
        };
        addAndMakeVisible (slider);

        auto& gate = gateButtons[(size_t) i];
        setUpStepButton (gate, juce::String (i + 1), Palette::stepOn);
        gate.onClick = [this, i] { stepAt (i).gate = gateButtons[(size_t) i].getToggleState(); };
        addAndMakeVisible (gate);

        auto& accent = accentButtons[(size_t) i];
        setUpStepButton (accent, "A", Palette::drumAccent);
        accent.onClick = [this, i] { stepAt (i).accent = accentButtons[(size_t) i].getToggleState(); };
        addAndMakeVisible (accent);

        auto& slide = slideButtons[(size_t) i];
        setUpStepButton (slide, "S", Palette::synthAccent.darker (0.3f));
        slide.onClick = [this, i] { stepAt (i).slide = slideButtons[(size_t) i].getToggleState(); };
        addAndMakeVisible (slide);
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
    return bank.synthPatterns[0].steps[(size_t) step];
}

void SequencerPanel::refresh()
{
    for (int i = 0; i < numSteps; ++i)
    {
        const auto& step = stepAt (i);
        noteSliders[(size_t) i].setValue (step.note % 12, juce::dontSendNotification);
        gateButtons[(size_t) i].setToggleState (step.gate, juce::dontSendNotification);
        accentButtons[(size_t) i].setToggleState (step.accent, juce::dontSendNotification);
        slideButtons[(size_t) i].setToggleState (step.slide, juce::dontSendNotification);
        updateStepLabel (i);
    }
}

void SequencerPanel::clearPattern()
{
    for (auto& step : bank.synthPatterns[0].steps)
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
    auto& s = stepAt (step);
    const int note = s.note + semitones;
    if (note < 0 || note > 127)
        return;

    s.note = note;
    updateStepLabel (step);
}

void SequencerPanel::updateStepLabel (int step)
{
    stepLabels[(size_t) step].setText (noteName (stepAt (step).note), juce::dontSendNotification);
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
    const auto s = clock.getCurrentStep();
    if (s < 0)
        return;

    StepGridPainting::paintPlayheadFrame (g, s, getCell(), getHeight());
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
    const auto s = clock.getCurrentStep();
    if (s != lastStep)
    {
        lastStep = s;
        repaint();
    }
}
