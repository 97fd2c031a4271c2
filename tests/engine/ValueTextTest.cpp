/*
 * Checks how values turn into text and back. ValueText formats a number with its unit and parses
 * typed text, using the previously shown value to give a bare number the unit the box displayed.
 * The processor's parameters hand the same text to hosts through getText, getValueForText and
 * getLabel. The parameter tests find each parameter by ID, set it through its normalised value,
 * and compare three things: what it shows, what typed text yields, and whether shown text reads
 * back unchanged. The last test checks that parameterRefs maps its own parameters to units.
 */
#include "engine/OndrelProcessor.h"
#include "engine/ValueText.h"
#include "support/JuceStringPrinting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace
{
using Unit = ValueText::Unit;

// Searches the host-visible list, where only ranged parameters carry an ID to match. An unknown ID
// throws, and Google Test reports that as a failure of the calling test, so no reference to a
// missing parameter is ever returned.
juce::RangedAudioParameter& parameterWithId (OndrelProcessor& processor, const juce::String& id)
{
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter); ranged != nullptr
                                                                                && ranged->getParameterID() == id)
            return *ranged;
    throw std::runtime_error (("no parameter " + id).toStdString());
}
} // namespace

TEST (ValueText, BoxesShowTheUnitOfEachKindOfValue)
{
    struct Case
    {
        Unit unit;
        double value;
        const char* shown;
    };
    // Several cases sit at rounding edges. 999.6 Hz would round to 1000 in hertz, so it moves to
    // kHz, and likewise 0.9996 s would round to 1000 ms, so it moves to seconds. Decibels at -59.9
    // and below show as -inf, while -0.02 dB rounds to an unsigned 0.0. Semitones show a decimal
    // only when the rounded value is not whole, so -0.3 keeps one and 2.96 becomes +3.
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
        { Unit::semitones, 0.0, "0 st" },         { Unit::semitones, -0.3, "-0.3 st" }, // a drum voice's fine tune
        { Unit::semitones, 2.96, "+3 st" },       { Unit::pan, 0.0, "C" },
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
    // The shown value matters only for a bare number. With 1200 Hz shown as kHz, "2" means 2 kHz,
    // and with 0.3 s shown in ms, "250" means 0.25 s. Units ignore case and surrounding spaces, a
    // comma works as the decimal point, "-inf" dB gives -60, and a bare fraction is read as
    // percent.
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
        ASSERT_TRUE (parsed.has_value()) << c.typed;
        EXPECT_NEAR (c.expected, *parsed, 1e-9) << c.typed;
    }
}

TEST (ValueText, TextWithoutANumberOrWithAForeignUnitIsRefused)
{
    // These all give no value: empty text, text without digits, a lone point, and a unit of
    // another kind, such as milliseconds for hertz or hertz for tempo.
    const std::pair<Unit, const char*> cases[] {
        { Unit::hertz, "" },       { Unit::hertz, "loud" },  { Unit::hertz, "5 ms" },
        { Unit::seconds, "1k" },   { Unit::decibels, "6 %" }, { Unit::fraction, "." },
        { Unit::pan, "left" },     { Unit::bpm, "120 Hz" },
    };

    for (const auto& [unit, typed] : cases)
        EXPECT_FALSE (ValueText::parse (unit, typed, 1.0).has_value()) << typed;
}

// What a host lists (getParameters, as the plug-in formats hand them on): each value with its unit and a label.
TEST (ParameterText, HostsSeeEveryKindOfValueWithItsUnit)
{
    struct Case
    {
        const char* id;
        // Turned into the normalised value with convertTo0to1 before it is set, so each case reads
        // the way the user would see it.
        float value; // in the parameter's own terms
        const char* text;
        const char* label;
    };
    const Case cases[] {
        { "filter_cutoff", 1200.0f, "1.20 kHz", "Hz" },  { "filter_cutoff", 500.0f, "500 Hz", "Hz" },
        { "env_attack", 0.12f, "120 ms", "s" },          { "env_release", 1.5f, "1.50 s", "s" },
        { "master_volume", -6.0f, "-6.0 dB", "dB" },     { "ch3_vol", -60.0f, "-inf dB", "dB" },
        { "filter_drive", 10.0f, "+20.0 dB", "dB" },     { "filter_resonance", 0.3f, "30 %", "%" },
        { "swing", 62.5f, "62.5 %", "%" },               { "osc_tune", 7.0f, "+7 st", "st" },
        { "drum_kick_tune", -0.3f, "-0.3 st", "st" },    { "ch4_pan", -0.2f, "L 20 %", "" },
        { "bpm", 128.0f, "128.0", "BPM" },               { "delay_time", 2.0f, "3/16", "" },
        { "osc_waveform", 2.0f, "Pulse", "" },           { "ch1_mute", 1.0f, "On", "" },
    };

    OndrelProcessor processor;
    for (const auto& c : cases)
    {
        auto& parameter = parameterWithId (processor, c.id);
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (c.value));
        // getCurrentValueAsText and getText on the current normalised value must agree, and at
        // 1024 characters neither is cut short.
        EXPECT_EQ (juce::String (c.text), parameter.getCurrentValueAsText()) << c.id;
        EXPECT_EQ (juce::String (c.text), parameter.getText (parameter.getValue(), 1024)) << c.id;
        EXPECT_EQ (juce::String (c.label), parameter.getLabel()) << c.id;
    }

    // A host with a narrow column asks for fewer characters.
    auto& cutoff = parameterWithId (processor, "filter_cutoff");
    // With three characters allowed, only the first three of "1.20 kHz" remain.
    EXPECT_EQ (juce::String ("1.2"), cutoff.getText (cutoff.convertTo0to1 (1200.0f), 3));
}

// What a host or a value box sends back when the user types: the value, and the text that value shows again.
TEST (ParameterText, TypedTextGivesTheValueAndReadsBackTheSame)
{
    struct Case
    {
        const char* id;
        float before; // what shows while the user types: it gives a bare number its unit
        const char* typed;
        float value;
        const char* shownAfter;
    };
    const Case cases[] {
        { "filter_cutoff", 500.0f, "1.2 kHz", 1200.0f, "1.20 kHz" },
        { "filter_cutoff", 2000.0f, "3", 3000.0f, "3.00 kHz" },        // it showed kHz
        { "filter_cutoff", 2000.0f, "250 kHz", 20000.0f, "20.0 kHz" }, // as far as the range goes
        { "env_decay", 0.3f, "1.2 s", 1.2f, "1.20 s" },
        { "env_decay", 0.3f, "250", 0.25f, "250 ms" },                 // it showed ms
        { "master_volume", 0.0f, "-6 dB", -6.0f, "-6.0 dB" },
        { "ch2_vol", 0.0f, "-inf", -60.0f, "-inf dB" },
        { "filter_drive", 1.0f, "6 dB", 2.0f, "+6.0 dB" },             // 1.995, on the 0.01 steps
        { "filter_drive", 1.0f, "x4", 4.0f, "+12.0 dB" },
        { "accent_level", 0.5f, "30", 0.3f, "30 %" },
        { "swing", 50.0f, "62.5%", 62.5f, "62.5 %" },
        { "osc_tune", 0.0f, "-12 st", -12.0f, "-12 st" },
        { "drum_snare_tune", 0.0f, "+0.3", 0.3f, "+0.3 st" },
        { "ch8_pan", 0.0f, "R 30", 0.3f, "R 30 %" },
        { "ch8_pan", 0.5f, "C", 0.0f, "C" },
        { "bpm", 120.0f, "97.5 bpm", 97.5f, "97.5" },
        { "delay_time", 0.0f, "3/8", 4.0f, "3/8" },
    };

    OndrelProcessor processor;
    for (const auto& c : cases)
    {
        auto& parameter = parameterWithId (processor, c.id);
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (c.before));

        // The result is normalised, so it is converted back to the parameter's own terms before
        // comparing. getText on it must then give the text the box would show next, including
        // range clamping and step snapping.
        const auto typed = parameter.getValueForText (c.typed);
        EXPECT_NEAR (c.value, parameter.convertFrom0to1 (typed), 1.0e-4f) << c.id << " \"" << c.typed << "\"";
        EXPECT_EQ (juce::String (c.shownAfter), parameter.getText (typed, 1024)) << c.id << " \"" << c.typed << "\"";
    }
}

// A host feeds every text it showed back in (copying a value, a preset of its own): nothing may drift on the way.
TEST (ParameterText, EveryShownTextReadsBackToTheSameText)
{
    OndrelProcessor processor;
    for (auto* parameter : processor.getParameters())
    {
        // Twenty-one points, from 0 to 1 in steps of 0.05, cover each range's ends and its inside.
        // The check runs text to value to text, so a value may move to a step or a rounding as
        // long as its text stays the same.
        for (int i = 0; i <= 20; ++i)
        {
            const auto text = parameter->getText ((float) i / 20.0f, 1024);
            const auto back = parameter->getValueForText (text);
            EXPECT_EQ (text, parameter->getText (back, 1024)) << parameter->getName (64) << " at " << i << "/20";
        }
    }
}

// Text that says nothing usable leaves the value alone, in a host as in a value box, and nothing reaches the range
// outside its ends.
TEST (ParameterText, NonsenseLeavesTheValueAndExtremesStopAtTheRange)
{
    OndrelProcessor processor;
    auto& cutoff = parameterWithId (processor, "filter_cutoff");
    cutoff.setValueNotifyingHost (cutoff.convertTo0to1 (800.0f));
    // The normalised value is kept so that each nonsense text must return exactly this current
    // value, not 0 and not a range end.
    const auto shown = cutoff.getValue();

    for (const auto* nonsense : { "", "bright please", "5 ms", ".", "nan", "inf Hz" })
        EXPECT_FLOAT_EQ (shown, cutoff.getValueForText (nonsense)) << nonsense;

    // Four hundred nines lie far beyond any float, yet as digits they still count as a number.
    // They stop at the range's top, or at its bottom with a minus sign, unlike the word "inf"
    // above, which is refused.
    const juce::String huge = juce::String::repeatedString ("9", 400);
    EXPECT_FLOAT_EQ (1.0f, cutoff.getValueForText (huge));
    EXPECT_FLOAT_EQ (0.0f, cutoff.getValueForText ("-" + huge));
    auto& drive = parameterWithId (processor, "filter_drive");
    EXPECT_FLOAT_EQ (1.0f, drive.getValueForText (huge + " dB")); // a factor of 10^(huge/20): infinite
}

// The window's tooltips name what may be typed from the same unit the parameter carries.
TEST (ParameterText, EachFloatParameterKnowsItsUnit)
{
    OndrelProcessor processor;
    const auto& refs = processor.parameterRefs;
    // unitOf answers from its own instance's refs; delay_time shows texts such as "3/16" and
    // carries no unit.
    EXPECT_EQ (Unit::hertz, refs.unitOf (refs.filterCutoff));
    EXPECT_EQ (Unit::gainAsDecibels, refs.unitOf (refs.filterDrive));
    EXPECT_EQ (Unit::pan, refs.unitOf (refs.strips[7].pan));
    EXPECT_EQ (Unit::decibels, refs.unitOf (refs.drumVoices[15].level));
    EXPECT_EQ (Unit::none, refs.unitOf (refs.delayTime));

    OndrelProcessor other;
    // The same ID in another processor is a different parameter object, and it gets no unit, so
    // unitOf does not match by ID.
    EXPECT_EQ (Unit::none, refs.unitOf (other.parameterRefs.filterCutoff)) << "a parameter of another instance";
}
