/*
 * Turns parameter values into display text per unit and parses typed text back into values. The
 * kHz and seconds thresholds are shared by both directions, so a bare number typed into a field is
 * read in whichever unit the field currently shows. label gives a unit's short name, and
 * exampleInput gives a hint that parse accepts for the same unit.
 */
#include "engine/ValueText.h"

#include <cmath>

namespace
{
using Unit = ValueText::Unit;

// -59.9 dB and below are silence in the mixer.
constexpr double silenceDecibels = -59.85;

// Times from one second on read in seconds; below, in whole milliseconds (never "1000 ms").
bool showsSeconds (double seconds) { return seconds >= 0.9995; }
// 999.5 Hz would round to "1000 Hz", so from there on it shows "1.00 kHz" instead.
bool showsKilohertz (double hertz) { return hertz >= 999.5; }

// Anything within 0.05 of zero shows as "0.0" with no sign, so -0.04 never shows "-0.0"; positives
// gain a "+", so 3.0 shows "+3.0".
juce::String signedOneDecimal (double value)
{
    if (std::abs (value) < 0.05)
        return "0.0";
    return (value > 0.0 ? "+" : "") + juce::String (value, 1);
}

// A number at the start of the text (sign, digits, one decimal point) and whatever follows it.
struct NumberAndSuffix
{
    double number = 0.0;
    juce::String suffix;
};

// Only the first point belongs to the number, so "1.2.3" gives 1.2 with suffix ".3". A lone sign
// or empty text has no digits and gives nothing, while ".5" gives 0.5.
std::optional<NumberAndSuffix> splitNumber (const juce::String& text)
{
    int end = 0;
    if (text.startsWithChar ('+') || text.startsWithChar ('-'))
        ++end;

    bool digits = false, point = false;
    for (; end < text.length(); ++end)
    {
        const auto c = text[end];
        if (c >= '0' && c <= '9')
            digits = true;
        else if (c == '.' && ! point)
            point = true;
        else
            break;
    }

    if (! digits)
        return std::nullopt;
    return NumberAndSuffix { text.substring (0, end).getDoubleValue(), text.substring (end) };
}

bool isOneOf (const juce::String& suffix, std::initializer_list<const char*> names)
{
    for (const auto* name : names)
        if (suffix == name)
            return true;
    return false;
}
} // namespace

juce::String ValueText::format (Unit unit, double value)
{
    switch (unit)
    {
        case Unit::hertz:
            if (showsKilohertz (value))
                return juce::String (value / 1000.0, value < 9999.5 ? 2 : 1) + " kHz";
            // 99.94 shows "99.9 Hz", while 99.96 rounds to "100 Hz".
            return (value < 99.95 ? juce::String (value, 1) : juce::String (juce::roundToInt (value))) + " Hz";

        case Unit::seconds:
            if (showsSeconds (value))
                return juce::String (value, 2) + " s";
            // 0.12 s shows "120 ms".
            return juce::String (juce::roundToInt (value * 1000.0)) + " ms";

        case Unit::decibels:
            return value < silenceDecibels ? juce::String ("-inf dB") : signedOneDecimal (value) + " dB";

        case Unit::gainAsDecibels:
            // The floor keeps zero gain from taking the log of 0; it shows as -120.0 dB.
            return signedOneDecimal (20.0 * std::log10 (juce::jmax (value, 1.0e-6))) + " dB";

        case Unit::fraction:
            return juce::String (juce::roundToInt (value * 100.0)) + " %";

        case Unit::percent:
            return juce::String (value, 1) + " %";

        case Unit::semitones:
        {
            // The drum voices tune in tenths; a whole number keeps the short form the oscillator's tune always has.
            const auto semitones = juce::roundToInt (value);
            // Whole values keep the short form: 2.0 shows "+2 st", 1.5 shows "+1.5 st", -12 shows
            // "-12 st".
            if (std::abs (value - semitones) >= 0.05)
                return signedOneDecimal (value) + " st";
            return (semitones > 0 ? "+" : "") + juce::String (semitones) + " st";
        }

        case Unit::pan:
        {
            // -0.25 shows "L 25 %", and 0.004 rounds to 0 and shows "C".
            const auto percent = juce::roundToInt (value * 100.0);
            if (percent == 0)
                return "C";
            return (percent < 0 ? "L " : "R ") + juce::String (std::abs (percent)) + " %";
        }

        case Unit::bpm:
            return juce::String (value, 1);

        case Unit::none:
            break;
    }

    return juce::String (value, 2);
}

std::optional<double> ValueText::parse (Unit unit, const juce::String& text, double shown)
{
    // Case, spaces, a decimal comma and the typographic minus make no difference.
    auto t = text.toLowerCase().removeCharacters (" \t").replaceCharacter (',', '.');
    t = t.replace (juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92")), "-");

    if (unit == Unit::decibels && isOneOf (t, { "-inf", "-infdb", "inf", "-infinity", "off" }))
        return -60.0;

    if (unit == Unit::pan)
    {
        if (isOneOf (t, { "c", "center", "centre", "mid" }))
            return 0.0;

        double side = 1.0;
        // Spaces are already gone, so "R 30%" arrives as "r30%" and gives 0.3. Without a letter
        // the number's own sign decides: "-20" gives -0.2.
        if (t.startsWithChar ('l') || t.startsWithChar ('r'))
        {
            side = t.startsWithChar ('l') ? -1.0 : 1.0;
            t = t.substring (1);
        }

        const auto parsed = splitNumber (t);
        if (! parsed || ! isOneOf (parsed->suffix, { "", "%" }))
            return std::nullopt;
        return side * parsed->number / 100.0;
    }

    if (unit == Unit::gainAsDecibels && t.startsWithChar ('x'))
    {
        // A leading x is a plain linear factor: "x2" gives 2.0.
        const auto parsed = splitNumber (t.substring (1));
        return parsed && parsed->suffix.isEmpty() ? std::optional<double> (parsed->number) : std::nullopt;
    }

    const auto parsed = splitNumber (t);
    if (! parsed)
        return std::nullopt;

    const auto number = parsed->number;
    const auto& suffix = parsed->suffix;

    switch (unit)
    {
        case Unit::hertz:
            if (suffix.isEmpty())
                return number * (showsKilohertz (shown) ? 1000.0 : 1.0);
            if (suffix == "hz")
                return number;
            if (isOneOf (suffix, { "k", "khz" }))
                return number * 1000.0;
            break;

        case Unit::seconds:
            if (suffix.isEmpty())
                return number * (showsSeconds (shown) ? 1.0 : 0.001);
            if (isOneOf (suffix, { "s", "sec" }))
                return number;
            if (suffix == "ms")
                return number * 0.001;
            break;

        case Unit::decibels:
            if (isOneOf (suffix, { "", "db" }))
                return number;
            break;

        case Unit::gainAsDecibels:
            if (isOneOf (suffix, { "", "db" }))
                return std::pow (10.0, number / 20.0);
            if (suffix == "x")
                return number;
            break;

        case Unit::fraction:
            if (isOneOf (suffix, { "", "%" }))
                return number / 100.0;
            break;

        case Unit::percent:
            if (isOneOf (suffix, { "", "%" }))
                return number;
            break;

        case Unit::semitones:
            if (isOneOf (suffix, { "", "st", "semi", "semis", "semitone", "semitones" }))
                return number;
            break;

        case Unit::bpm:
            if (isOneOf (suffix, { "", "bpm" }))
                return number;
            break;

        case Unit::pan:
        case Unit::none:
            if (suffix.isEmpty())
                return number;
            break;
    }

    // A number with a suffix the unit does not know is rejected.
    return std::nullopt;
}

juce::String ValueText::label (Unit unit)
{
    switch (unit)
    {
        case Unit::hertz:          return "Hz";
        case Unit::seconds:        return "s";
        case Unit::decibels:
        case Unit::gainAsDecibels: return "dB";
        case Unit::fraction:
        case Unit::percent:        return "%";
        case Unit::semitones:      return "st";
        case Unit::bpm:            return "BPM";
        case Unit::pan:
        case Unit::none:           break;
    }
    // Pan and none have no unit label and give an empty string.
    return {};
}

juce::String ValueText::exampleInput (Unit unit)
{
    // Each hint parses back through parse for its unit: "1.2 kHz" gives 1200, and "L 20" gives
    // -0.2.
    switch (unit)
    {
        case Unit::hertz:          return "1.2 kHz";
        case Unit::seconds:        return "120 ms";
        case Unit::decibels:       return "-6 dB";
        case Unit::gainAsDecibels: return "6 dB";
        case Unit::fraction:       return "30 %";
        case Unit::percent:        return "55 %";
        case Unit::semitones:      return "-12 st";
        case Unit::pan:            return "L 20";
        case Unit::bpm:            return "128";
        case Unit::none:           break;
    }
    return {};
}
