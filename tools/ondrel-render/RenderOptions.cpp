/*
 * Turns the argument list into a RenderOptions in one left-to-right pass. Flags set a field and
 * move on. Every other known name consumes the next argument: numbers are checked against a
 * NumberRange, and file names are resolved against the working directory. The first problem stops
 * the pass and comes back in options.error along with whatever was already set, so callers must
 * test error before using any other field. A repeated option overwrites the earlier value.
 */
#include "RenderOptions.h"

#include <charconv>
#include <cmath>
#include <string>

namespace
{
// The accepted range of a numeric option, in the words its error message uses.
struct NumberRange
{
    // Both bounds are inclusive.
    double minimum, maximum;
    bool wholeNumber;

    juce::String describe() const
    {
        // Whole bounds print without decimals and others with two, so secondsRange reads "a number
        // from 0.01 to 3600".
        const auto text = [] (double v) { return juce::String (v, v == std::floor (v) ? 0 : 2); };
        return juce::String (wholeNumber ? "a whole number" : "a number") + " from " + text (minimum) + " to "
               + text (maximum);
    }
};

// The usage text repeats these bounds.
constexpr NumberRange barsRange { 1, 999, true };
constexpr NumberRange secondsRange { 0.01, 3600, false };
constexpr NumberRange sampleRateRange { 22050, 192000, true };
constexpr NumberRange blockSizeRange { 1, 8192, true };
constexpr NumberRange bpmRange { 60, 200, false };
constexpr NumberRange tailRange { 0, 60, false };

// The whole text must be the number: no trailing junk, no "inf" or "nan".
std::optional<double> readNumber (const juce::String& text, const NumberRange& range)
{
    const auto s = text.toStdString();
    double value = 0;
    // from_chars skips no whitespace and takes no leading '+', so " 5" and "+5" fail; it does read
    // exponents, so "1e3" becomes 1000.
    const auto [end, ec] = std::from_chars (s.data(), s.data() + s.size(), value);

    // from_chars parses "inf" and "nan", hence the isfinite test; end must reach the last
    // character, so "120bpm" fails.
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || ! std::isfinite (value))
        return std::nullopt;
    // "44100.0" passes as a whole number because it equals its floor, while "2.5" for --bars does
    // not.
    if (range.wholeNumber && value != std::floor (value))
        return std::nullopt;
    if (value < range.minimum || value > range.maximum)
        return std::nullopt;
    return value;
}

juce::File resolve (const juce::String& path, const juce::File& workingDirectory)
{
    // A relative path lands under the given working directory rather than the process's own
    // current folder.
    return workingDirectory.getChildFile (path);
}
} // namespace

RenderOptions RenderOptions::parse (const juce::StringArray& arguments, const juce::File& workingDirectory)
{
    RenderOptions options;
    // The output defaults to ondrel.wav in the working directory and is replaced if -o is given.
    options.output = workingDirectory.getChildFile ("ondrel.wav");

    // Stores the message and returns a copy. numberOption and textOption call it only for the
    // stored error; their caller then returns options with error set.
    const auto fail = [&options] (const juce::String& message)
    {
        options.error = message;
        return options;
    };

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& name = arguments[i];

        // --help does not end parsing: later arguments are still checked, and a bad one turns the
        // result into an error.
        if (name == "--help" || name == "-h")
        {
            options.showHelp = true;
            continue;
        }
        if (name == "--no-sequencer")
        {
            options.sequencer = false;
            continue;
        }

        // Any name that is neither a flag nor in this list is rejected, including forms such as
        // --bars=4.
        const auto takesValue = name == "--bars" || name == "--seconds" || name == "--sample-rate" || name == "--block-size"
                                || name == "--bpm" || name == "--midi" || name == "--preset" || name == "--tail"
                                || name == "--bits" || name == "-o";
        if (! takesValue)
            return fail ("unknown option \"" + name + "\" (ondrel-render --help lists the options)");

        const auto numberOption = [&] (const NumberRange& range) -> std::optional<double>
        {
            // When the value is missing, the message names the expected range, for example "--bars
            // needs a value: a whole number from 1 to 999".
            if (i + 1 >= arguments.size())
            {
                fail (name + " needs a value: " + range.describe());
                return std::nullopt;
            }
            const auto& text = arguments[++i];
            const auto value = readNumber (text, range);
            if (! value)
                fail (name + " must be " + range.describe() + ", not \"" + text + "\"");
            return value;
        };

        const auto textOption = [&] (const char* what) -> std::optional<juce::String>
        {
            // An empty next argument counts as missing and is not consumed.
            if (i + 1 >= arguments.size() || arguments[i + 1].isEmpty())
            {
                fail (name + " needs a value: " + what);
                return std::nullopt;
            }
            return arguments[++i];
        };

        if (name == "--bars")
        {
            const auto v = numberOption (barsRange);
            if (! v)
                return options;
            // The cast is exact because whole-number ranges reject fractions.
            options.bars = (int) *v;
        }
        else if (name == "--seconds")
        {
            const auto v = numberOption (secondsRange);
            if (! v)
                return options;
            options.seconds = *v;
        }
        else if (name == "--sample-rate")
        {
            const auto v = numberOption (sampleRateRange);
            if (! v)
                return options;
            options.sampleRate = (int) *v;
        }
        else if (name == "--block-size")
        {
            const auto v = numberOption (blockSizeRange);
            if (! v)
                return options;
            options.blockSize = (int) *v;
        }
        else if (name == "--bpm")
        {
            const auto v = numberOption (bpmRange);
            if (! v)
                return options;
            options.bpm = *v;
        }
        else if (name == "--tail")
        {
            const auto v = numberOption (tailRange);
            if (! v)
                return options;
            options.tailSeconds = *v;
        }
        else if (name == "--bits")
        {
            const auto v = textOption ("16, 24 or 32f");
            if (! v)
                return options;
            // Only the exact texts 16, 24 and 32f are accepted; "32" is an error.
            if (*v == "16")
                options.format = SampleFormat::int16;
            else if (*v == "24")
                options.format = SampleFormat::int24;
            else if (*v == "32f")
                options.format = SampleFormat::float32;
            else
                return fail ("--bits must be 16, 24 or 32f, not \"" + *v + "\"");
        }
        else if (name == "--midi")
        {
            const auto v = textOption ("a Standard MIDI File");
            if (! v)
                return options;
            options.midi = resolve (*v, workingDirectory);
        }
        else if (name == "--preset")
        {
            const auto v = textOption ("a .ondrel preset file");
            if (! v)
                return options;
            options.preset = resolve (*v, workingDirectory);
        }
        else if (name == "-o")
        {
            const auto v = textOption ("the WAV file to write");
            if (! v)
                return options;
            options.output = resolve (*v, workingDirectory);
        }
    }

    // This is checked after the loop, so the order of the two options does not matter.
    if (options.bars && options.seconds)
        return fail ("--bars and --seconds cannot be used together");

    return options;
}

// The help text's ranges repeat the NumberRange constants above.
juce::String RenderOptions::usage()
{
    return "Usage: ondrel-render [options]\n"
           "Renders the instrument offline to a WAV file: the start-up sound with its demo patterns, from the top.\n"
           "\n"
           "  --preset FILE.ondrel  load a preset first\n"
           "  --bars N              length in bars, 1 to 999 (default 4)\n"
           "  --seconds S           length in seconds, 0.01 to 3600 (instead of --bars)\n"
           "  --sample-rate R       22050 to 192000 (default 44100)\n"
           "  --block-size B        samples per processed block, 1 to 8192 (default 512)\n"
           "  --bpm X               tempo, 60 to 200 (default: the preset's, else 120)\n"
           "  --midi FILE.mid       play a Standard MIDI File: channel 10 plays the drums, the others the synth\n"
           "  --no-sequencer        leave the sequencer stopped (MIDI only)\n"
           "  --tail S              seconds of release and reverb tail after the end, 0 to 60 (default 3)\n"
           "  --bits 16|24|32f      sample format (default 24)\n"
           "  -o OUT.wav            output file (default ondrel.wav)\n"
           "  -h, --help            show this help\n"
           "\n"
           "Without --bars or --seconds the render lasts 4 bars, or to the end of the MIDI file if that is later;\n"
           "with --no-sequencer and --midi it lasts to the end of the MIDI file.\n"
           "Exit codes: 0 written, 1 could not write the file, 2 bad command line, preset or MIDI file,\n"
           "130 interrupted.\n";
}
