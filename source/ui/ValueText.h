#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

// How value boxes show and read the instrument's values: with their units ("500 Hz", "1.20 kHz", "120 ms", "-6.0 dB",
// "30 %", "+7 st", "L 20 %"), and typed with or without a unit or a kilo/milli prefix ("1k", "1.2 kHz", "250 Hz",
// "-6 dB", "30 %", "120 ms"). A number typed without a unit is read in the unit the box shows at the moment, so
// "250" in a box showing "300 ms" means 250 ms, and in one showing "1.20 kHz" it means 250 kHz.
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
        semitones,
        pan,             // -1..1 shown as L 100 % .. C .. R 100 %
        gainAsDecibels,  // a gain factor shown in dB ("x2" types the factor itself)
        bpm
    };

    // The unit a parameter's value box uses.
    static Unit unitOf (const juce::String& parameterId);

    static juce::String format (Unit unit, double value);

    // The value the text asks for, in the parameter's own terms, or nothing when the text holds no number or a unit
    // that does not fit. `shown` is the value the box shows now; it decides the unit of a bare number.
    static std::optional<double> parse (Unit unit, const juce::String& text, double shown);

    // Makes the slider's box show and read values this way; a text that does not parse leaves the value alone.
    // Call after the slider's parameter attachment is made, which installs the parameter's own texts.
    static void applyTo (juce::Slider& slider, Unit unit);

    // An example of typed input for the knob tooltips ("1.2 kHz"), empty for Unit::none.
    static juce::String exampleInput (Unit unit);
};
