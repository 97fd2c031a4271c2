/*
 * Checks ValueText on its own: format turns a plain value into box text for each Unit, and parse
 * turns typed text back into a plain value, or an empty optional when the text is refused. parse
 * also takes the value the box showed, which decides the unit of a bare number. The last test runs
 * the same path through a panel's cutoff knob and reads the stored parameter value.
 */
#include "engine/OndrelProcessor.h"
#include "support/JuceStringPrinting.h"
#include "ui/SynthPanel.h"
#include "ui/ValueText.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using Unit = ValueText::Unit;
} // namespace

TEST (ValueText, BoxesShowTheUnitOfEachKindOfValue)
{
    struct Case
    {
        Unit unit;
        double value;
        const char* shown;
    };
    // The prefix changes where rounding would reach the next one: 999.6 Hz shows three figures as
    // 1.00 kHz and 0.9996 s as 1.00 s, while 0.9994 s stays 999 ms. Decibels carry a sign except
    // at zero, so -0.02 reads 0.0 dB, and -59.9 already reads -inf. gainAsDecibels shows a gain
    // factor in decibels: 10 is 20 * log10 (10) = +20.0 dB.
    const Case cases[] {
        { Unit::hertz, 20.0, "20.0 Hz" },         { Unit::hertz, 500.0, "500 Hz" },
        { Unit::hertz, 999.6, "1.00 kHz" },       { Unit::hertz, 1234.0, "1.23 kHz" },
        { Unit::hertz, 20000.0, "20.0 kHz" },     { Unit::seconds, 0.003, "3 ms" },
        { Unit::seconds, 0.9994, "999 ms" },      { Unit::seconds, 0.9996, "1.00 s" }, // never "1000 ms"
        { Unit::seconds, 2.0, "2.00 s" },         { Unit::decibels, -6.0, "-6.0 dB" },
        { Unit::decibels, 3.5, "+3.5 dB" },       { Unit::decibels, -0.02, "0.0 dB" },
        { Unit::decibels, -59.9, "-inf dB" },     { Unit::decibels, -59.8, "-59.8 dB" }, // -59.9 is already silence
        { Unit::fraction, 0.3, "30 %" },          { Unit::percent, 55.0, "55.0 %" },
        { Unit::semitones, 7.0, "+7 st" },        { Unit::semitones, -12.0, "-12 st" },
        { Unit::semitones, 0.0, "0 st" },         { Unit::pan, 0.0, "C" },
        { Unit::pan, -0.2, "L 20 %" },            { Unit::pan, 1.0, "R 100 %" },
        { Unit::gainAsDecibels, 1.0, "0.0 dB" },  { Unit::gainAsDecibels, 10.0, "+20.0 dB" },
        { Unit::bpm, 120.0, "120.0" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (juce::String (c.shown), ValueText::format (c.unit, c.value)) << c.value;
}

TEST (ValueText, TypedValuesTakeUnitsAndPrefixes)
{
    struct Case
    {
        Unit unit;
        const char* typed;
        double shown; // what the box showed before: it gives a bare number its unit
        double expected;
    };
    // A bare number takes the unit the box showed: "2" over 1200 Hz, shown in kHz, is 2000 Hz,
    // "250" over 0.3 s, shown in ms, is 0.25 s, but "2" over 1.2 s is 2 s. Case and spaces don't
    // matter, a comma is a decimal point, "-inf" parses as -60, and "6 dB" as a gain is 10^(6/20),
    // about 1.995.
    const Case cases[] {
        { Unit::hertz, "1k", 500.0, 1000.0 },          { Unit::hertz, "1.2 kHz", 500.0, 1200.0 },
        { Unit::hertz, "250 Hz", 2000.0, 250.0 },      { Unit::hertz, "1,5k", 500.0, 1500.0 },
        { Unit::hertz, "800", 500.0, 800.0 },          { Unit::hertz, "2", 1200.0, 2000.0 }, // the box said kHz
        { Unit::hertz, " 4 KHZ ", 500.0, 4000.0 },     { Unit::seconds, "120 ms", 1.5, 0.12 },
        { Unit::seconds, "1.2 s", 0.3, 1.2 },          { Unit::seconds, "250", 0.3, 0.25 },  // the box said ms
        { Unit::seconds, "2", 1.2, 2.0 },              { Unit::decibels, "-6 dB", 0.0, -6.0 },
        { Unit::decibels, "-6", 0.0, -6.0 },           { Unit::decibels, "+3db", 0.0, 3.0 },
        { Unit::decibels, "-inf", 0.0, -60.0 },        { Unit::fraction, "30 %", 0.5, 0.3 },
        { Unit::fraction, "30", 0.5, 0.3 },            { Unit::percent, "62.5%", 50.0, 62.5 },
        { Unit::semitones, "-12 st", 0.0, -12.0 },     { Unit::semitones, "+7", 0.0, 7.0 },
        { Unit::pan, "L 30", 0.0, -0.3 },              { Unit::pan, "r100%", 0.0, 1.0 },
        { Unit::pan, "C", 0.5, 0.0 },                  { Unit::pan, "-25", 0.0, -0.25 },
        { Unit::gainAsDecibels, "6 dB", 1.0, std::pow (10.0, 0.3) },
        { Unit::gainAsDecibels, "x2", 1.0, 2.0 },      { Unit::gainAsDecibels, "2.5x", 1.0, 2.5 },
        { Unit::bpm, "128 bpm", 120.0, 128.0 },        { Unit::bpm, "97.5", 120.0, 97.5 },
    };

    for (const auto& c : cases)
    {
        const auto parsed = ValueText::parse (c.unit, c.typed, c.shown);
        // ASSERT stops before the empty optional would be dereferenced.
        ASSERT_TRUE (parsed.has_value()) << c.typed;
        EXPECT_NEAR (c.expected, *parsed, 1e-9) << c.typed;
    }
}

TEST (ValueText, TextWithoutANumberOrWithAForeignUnitIsRefused)
{
    // Refused are texts with no number at all (empty, "loud", ".", "left") and units of another
    // kind, such as ms for hertz or Hz for bpm.
    const std::pair<Unit, const char*> cases[] {
        { Unit::hertz, "" },       { Unit::hertz, "loud" },  { Unit::hertz, "5 ms" },
        { Unit::seconds, "1k" },   { Unit::decibels, "6 %" }, { Unit::fraction, "." },
        { Unit::pan, "left" },     { Unit::bpm, "120 Hz" },
    };

    for (const auto& [unit, typed] : cases)
        EXPECT_FALSE (ValueText::parse (unit, typed, 1.0).has_value()) << typed;
}

// The knob that once went to 20 Hz on "1k": typing into its box now sets 1 kHz, and nonsense leaves it alone.
TEST (ValueText, CutoffBoxTakesKilohertzAndIgnoresNonsense)
{
    OndrelProcessor processor;
    SynthPanel panel { processor.parameters };
    auto* cutoff = dynamic_cast<juce::Slider*> (panel.getChildComponent (6)); // WAVE, TUNE, PULSE W., then CUTOFF
    ASSERT_NE (nullptr, cutoff);
    // Built over processor.parameters and read through the raw atomic value of "filter_cutoff", so
    // the checks see the stored plain value in Hz.
    auto& parameter = *processor.parameters.getRawParameterValue ("filter_cutoff");

    EXPECT_EQ (juce::String ("500 Hz"), cutoff->getTextFromValue (cutoff->getValue()));

    cutoff->setValue (cutoff->getValueFromText ("1k"), juce::sendNotificationSync);
    EXPECT_NEAR (1000.0f, parameter.load(), 0.1f);
    EXPECT_EQ (juce::String ("1.00 kHz"), cutoff->getTextFromValue (cutoff->getValue()));

    cutoff->setValue (cutoff->getValueFromText ("bright please"), juce::sendNotificationSync);
    EXPECT_NEAR (1000.0f, parameter.load(), 0.1f);

    EXPECT_TRUE (cutoff->getTooltip().contains ("Shift+drag")) << cutoff->getTooltip();
}
