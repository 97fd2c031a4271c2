#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// How the instrument's values read as text, in a host and in the window's value boxes alike: with their units
// ("500 Hz", "1.20 kHz", "120 ms", "-6.0 dB", "30 %", "+7 st", "L 20 %"), and typed with or without a unit or a
// kilo/milli prefix ("1k", "1.2 kHz", "250 Hz", "-6 dB", "30 %", "120 ms"). A number typed without a unit is read in
// the unit the value shows at the moment, so "250" where "300 ms" shows means 250 ms, and where "1.20 kHz" shows it
// means 250 kHz. Each parameter is given its unit where it is created (ParameterReferences).
class ValueText
{
public:
    enum class Unit
    {
        none,            // choices and anything else keep the parameter's own text
        hertz,
        seconds,
        decibels,        // the bottom of a -60 dB range reads "-inf dB", as it is silence
        fraction,        // 0..1 shown as 0..100 %
        percent,         // already in percent
        semitones,       // whole ones as "+7 st", fine tuning with a decimal ("+0.3 st")
        pan,             // -1..1 shown as L 100 % .. C .. R 100 %
        gainAsDecibels,  // a gain factor shown in dB ("x2" types the factor itself)
        bpm
    };

    static juce::String format (Unit unit, double value);

    // The value the text asks for, in the parameter's own terms, or nothing when the text holds no number or a unit
    // that does not fit. `shown` is the value the box shows now; it decides the unit of a bare number.
    static std::optional<double> parse (Unit unit, const juce::String& text, double shown);

    // The unit's name without a prefix ("Hz", "s", "dB", "%", "st", "BPM"), the label a parameter carries for hosts
    // that show a unit beside the text; empty for pan and Unit::none.
    static juce::String label (Unit unit);

    // An example of typed input for the knob tooltips ("1.2 kHz"), empty for Unit::none.
    static juce::String exampleInput (Unit unit);
};
