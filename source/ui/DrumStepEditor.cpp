/*
 * Builds a pop-up that edits the level, tuning and decay of each step in one row of one drum
 * pattern. It shows three rows of vertical bars, one column per step. The bars take their values
 * from the bank's cells through refresh(). A change on a bar goes through write(), which clamps
 * the value, stores it in the bank's cell, shows the clamped value back and calls onChange. Drags
 * are bracketed by the history's gesture calls and write directly, while any other change goes
 * through setValue() and so through the history. refresh() must be called after the cells change
 * elsewhere, or the bars keep showing old values.
 */
#include "ui/DrumStepEditor.h"

#include "ui/Fonts.h"
#include "ui/Palette.h"

namespace
{
// One row of bars: its caption and undo name, the bar's range and snapping interval, the value a
// double-click returns to, the wheel's coarse and fine steps, and the tooltip text.
struct FieldInfo
{
    const char* caption;
    const char* undoName;
    double minimum, maximum, interval, defaultValue, wheelStep, fineWheelStep;
    const char* tip;
};

// Levels and decays read as percentages; tunings in semitones, whole ones by the wheel and tenths with Shift.
const FieldInfo fields[] = {
    { "LEVEL", "Drum step level", 0.0, 1.0, 0.01, 0.75, 0.05, 0.01, "Level of the hit (above 88 it counts as accented)" },
    { "TUNE", "Drum step tune", -24.0, 24.0, 0.1, 0.0, 1.0, 0.1, "Semitones added to the sound's tune for this step" },
    { "DECAY", "Drum step decay", 0.0, 1.0, 0.01, 0.5, 0.05, 0.01, "Shorter or longer than the sound's decay (50: as set)" },
};

juce::String valueText (int field, double value)
{
    if (field == DrumStepEditor::tuning)
        return (value > 0.04 ? "+" : "") + juce::String (value, 1);
    return juce::String (juce::roundToInt (value * 100.0));
}
} // namespace

// Pattern and row are clamped into range here, so cellAt() stays inside the bank's arrays whatever
// the caller passes.
DrumStepEditor::DrumStepEditor (PatternBank& bankToEdit, int pattern, int rowToEdit, const juce::String& rowName,
                                EditHistory* historyToUse)
    : bank (bankToEdit), patternNumber (juce::jlimit (0, PatternBank::numPatterns - 1, pattern)),
      row (juce::jlimit (0, DrumPattern::numRows - 1, rowToEdit)), history (historyToUse)
{
    title.setText (rowName + "  -  STEPS", juce::dontSendNotification);
    title.setFont (makeFont (12.0f, true));
    title.setColour (juce::Label::textColourId, Palette::drumAccent);
    addAndMakeVisible (title);

    for (int f = 0; f < numFields; ++f)
    {
        auto& label = fieldLabels[(size_t) f];
        label.setText (fields[f].caption, juce::dontSendNotification);
        label.setFont (makeFont (11.0f, true));
        label.setColour (juce::Label::textColourId, Palette::text);
        label.setTooltip (fields[f].tip);
        addAndMakeVisible (label);
    }

    for (int s = 0; s < numSteps; ++s)
    {
        auto& number = stepNumbers[(size_t) s];
        number.setText (juce::String (s + 1), juce::dontSendNotification);
        // The first step of each beat (1, 5, 9, 13) is numbered in bold and brighter.
        number.setFont (makeFont (11.0f, s % 4 == 0));
        number.setJustificationType (juce::Justification::centred);
        number.setColour (juce::Label::textColourId, Palette::text.withAlpha (s % 4 == 0 ? 0.9f : 0.6f));
        addAndMakeVisible (number);

        for (int f = 0; f < numFields; ++f)
        {
            const auto& info = fields[f];
            auto& bar = bars[(size_t) f][(size_t) s];
            bar.setSliderStyle (juce::Slider::LinearBarVertical);
            bar.setRange (info.minimum, info.maximum, info.interval);
            bar.setDoubleClickReturnValue (true, info.defaultValue);
            bar.setWheelSteps (info.wheelStep, info.fineWheelStep);
            bar.setMouseDragSensitivity (160);
            bar.setSliderSnapsToMousePosition (false);
            // Read-only text, so a click never opens a text box and a double-click reaches the default.
            bar.setTextBoxStyle (juce::Slider::TextBoxAbove, true, columnWidth, 16);
            // f is captured by value, so each bar formats with its own row's rule.
            bar.textFromValueFunction = [f] (double v) { return valueText (f, v); };
            bar.setColour (juce::Slider::trackColourId, (f == tuning ? Palette::synthAccent : Palette::drumAccent).withAlpha (0.55f));
            bar.setTooltip (juce::String (info.tip) + "   Drag: change   Shift+drag: fine   Double-click: default   "
                            "Wheel: step by step");
            // The drag flag makes onValueChange write straight into the bank while the gesture is
            // open, so the whole drag ends up as one undo step rather than one per movement.
            bar.onDragStart = [this, f, s]
            {
                dragging[(size_t) f][(size_t) s] = true;
                EditHistory::beginGestureIn (history, fields[f].undoName);
            };
            bar.onDragEnd = [this, f, s]
            {
                dragging[(size_t) f][(size_t) s] = false;
                EditHistory::endGestureIn (history);
            };
            // Inside a drag the open gesture already collects the edits; outside one (wheel,
            // double-click) setValue makes the undo step.
            bar.onValueChange = [this, f, s]
            {
                const auto value = bars[(size_t) f][(size_t) s].getValue();
                if (dragging[(size_t) f][(size_t) s])
                    write ((Field) f, s, value);
                else
                    setValue ((Field) f, s, value);
            };
            addAndMakeVisible (bar);
        }
    }

    // refresh() fills the bars from the bank without notifications, so building the editor writes
    // nothing and makes no undo step.
    refresh();
    setSize (width, height);
}

void DrumStepEditor::refresh()
{
    for (int s = 0; s < numSteps; ++s)
    {
        const auto& cell = cellAt (s);
        // Steps that are off stay editable but fade to 0.45.
        const auto alpha = cell.active ? 1.0f : 0.45f;
        const double values[] = { cell.level, cell.tuning, cell.decay };
        for (int f = 0; f < numFields; ++f)
        {
            auto& bar = bars[(size_t) f][(size_t) s];
            bar.setValue (values[f], juce::dontSendNotification);
            bar.setAlpha (alpha);
        }
    }
}

double DrumStepEditor::getValue (Field field, int step) const
{
    return bars[(size_t) field][(size_t) juce::jlimit (0, numSteps - 1, step)].getValue();
}

void DrumStepEditor::setValue (Field field, int step, double value)
{
    // An out-of-range step or field is ignored rather than clamped, unlike getValue, which clamps
    // the step.
    if (! juce::isPositiveAndBelow (step, numSteps) || ! juce::isPositiveAndBelow ((int) field, numFields))
        return;

    // Wheel notches on one bar in a row are one step.
    EditHistory::performIn (history, fields[field].undoName, [this, field, step, value] { write (field, step, value); },
                            "drum step " + juce::String ((int) field) + " " + juce::String (step));
}

void DrumStepEditor::write (Field field, int step, double value)
{
    // The value is clamped into the field's range before it is stored as a float, so a tune of 30
    // is stored as 24.
    const auto& info = fields[field];
    const auto v = (float) juce::jlimit (info.minimum, info.maximum, value);
    auto& cell = cellAt (step);
    switch (field)
    {
        case level: cell.level = v; break;
        case tuning: cell.tuning = v; break;
        case decay: cell.decay = v; break;
    }

    // Set without notification so the bar shows the clamped value without calling onValueChange
    // again.
    bars[(size_t) field][(size_t) step].setValue (v, juce::dontSendNotification);
    if (onChange)
        onChange();
}

void DrumStepEditor::paint (juce::Graphics& g)
{
    g.fillAll (Palette::panel);

    // The beats, as on the grid.
    g.setColour (Palette::stepOff.withAlpha (0.35f));
    // Shades every other beat: with sixteen steps, beats 0 and 2, that is steps 1-4 and 9-12, each
    // band four columns wide, from the step numbers down to 6 px above the bottom.
    for (int beat = 0; beat < numSteps / 4; beat += 2)
        g.fillRect (stepNumbers[(size_t) beat * 4].getX(), stepNumbers[0].getY(), 4 * columnWidth,
                    getHeight() - stepNumbers[0].getY() - 6);
}

void DrumStepEditor::resized()
{
    auto area = getLocalBounds().reduced (6);
    title.setBounds (area.removeFromTop (20));
    area.removeFromTop (2);

    auto numbers = area.removeFromTop (16);
    // These 58 px match the width of the field labels below, so each number sits over its own
    // column of bars.
    numbers.removeFromLeft (58);
    for (auto& number : stepNumbers)
        number.setBounds (numbers.removeFromLeft (columnWidth));

    // The rest of the height is split evenly among the three fields; leftover pixels from the
    // division stay unused at the bottom.
    const auto rowHeight = area.getHeight() / numFields;
    for (int f = 0; f < numFields; ++f)
    {
        auto line = area.removeFromTop (rowHeight).reduced (0, 3);
        fieldLabels[(size_t) f].setBounds (line.removeFromLeft (58));
        for (int s = 0; s < numSteps; ++s)
            bars[(size_t) f][(size_t) s].setBounds (line.removeFromLeft (columnWidth).reduced (2, 0));
    }
}
